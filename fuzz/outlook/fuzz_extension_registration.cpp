// Extension registrations come from the registry, which any installer writes: parsing one must
// never fail hard, and what it accepts must answer every context and interface question.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/outlook/extensions/extension_library.h"
#include "platform/outlook/extensions/extension_registration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = outlook::ParseExtensionRegistration("fuzz", text);
    if (!parsed.ok) return 0;
    for (outlook::ULONG context = 0; context <= outlook::kContextCount + 1; ++context) {
        (void)parsed.registration.InContext(context);
    }
    for (int which = 0; which < outlook::kInterfaceCount; ++which) {
        (void)parsed.registration.OffersInterface(static_cast<outlook::ExtensionInterface>(which));
    }
    (void)outlook::ExportNameForEntry(parsed.registration.entry);
    return 0;
}
