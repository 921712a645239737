// Date headers come from any mail on the server.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fernlink/store/uUtilsDateTime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const fernlink::TDateTime value = fernlink::ParseRFC822Date(text);
    if (!std::isfinite(value.Value)) std::abort();
    // Whatever the zone says, the result converts back and forth without overflow.
    [[maybe_unused]] auto point = fernlink::DateTimeToTimePoint(value);
    [[maybe_unused]] auto fileTime = fernlink::DateTimeToFileTime(false, value);
    return 0;
}
