// The hex form is read back from the recovery log, a file anyone may have edited.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fernlink/store/uUtilsHex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto bytes = fernlink::TryHexToBin(text);
    bool raised = false;
    try {
        if (fernlink::HexToBin(text) != bytes) std::abort();
    } catch (const fernlink::EConvertError&) {
        raised = true;
    }
    if (raised == bytes.has_value()) std::abort();
    if (!bytes) return 0;
    if (bytes->size() != size / 2) std::abort();
    // Writing gives the pairs back in upper case.
    std::string pairs(text.substr(0, bytes->size() * 2));
    for (char& c : pairs)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (fernlink::BinToHex(*bytes) != pairs) std::abort();
    return 0;
}
