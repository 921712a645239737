// The command line of fernlink-sync: arguments separated by NUL bytes, and the test kill point.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fernlink-sync/kill_point.h"
#include "tools/fernlink-sync/sync_arguments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> args;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\0') {
            args.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    const auto parsed = fernlink::synccli::ParseArguments(args);
    if (parsed.ok() && parsed.Command == fernlink::synccli::TArguments::TCommand::Setup &&
        (parsed.Setup.Port < 1 || parsed.Setup.Port > 65535 || parsed.Setup.Host.empty())) {
        __builtin_trap();
    }
    (void)fernlink::synccli::ParseKillPoint(text);
    return 0;
}
