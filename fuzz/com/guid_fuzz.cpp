// GUID text from the registry and from configuration: parse, and what parses formats back the same.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/com/guid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto guid = com::ParseGuid(text);
    if (!guid) return 0;
    auto again = com::ParseGuid(com::FormatGuid(*guid));
    if (!again || *again != *guid) std::abort();
    if (com::GuidFromBytes(com::GuidToBytes(*guid)) != *guid) std::abort();
    return 0;
}
