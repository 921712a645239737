// Caller texts the library parses: mailbox specifications, append dates, sequence sets, flag
// lists and body sections. Parsing never fails badly, and what is written back parses the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cclient/append_date.h"
#include "platform/cclient/mailbox_spec.h"
#include "platform/cclient/raw_arguments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto spec = cclient::ParseMailboxSpec(text)) {
        const cclient::MailboxSpec& s = spec.value();
        // A user holding a quote followed by "/" or "}" cannot be written unambiguously.
        if (s.user.find('"') == std::string::npos) {
            auto again = cclient::ParseMailboxSpec(cclient::CanonicalMailbox(s, s.folder));
            if (!again || !(again.value() == s)) __builtin_trap();
        }
    }
    if (auto date = cclient::ToImapDateTime(text)) {
        auto again = cclient::ToImapDateTime(date.value());
        if (!again || again.value() != date.value()) __builtin_trap();
    }
    if (auto set = cclient::ParseSequenceSet(text)) {
        auto again = cclient::ParseSequenceSet(set.value().ToString());
        if (!again || !(again.value() == set.value())) __builtin_trap();
    }
    if (auto flags = cclient::ParseFlagList(text)) {
        auto again = cclient::ParseFlagList(cclient::FormatFlagList(flags.value()));
        if (!again || again.value() != flags.value()) __builtin_trap();
    }
    (void)cclient::ParseSection(text);
    return 0;
}
