// Server folder names come from the server as they are: decoding must take anything, and any
// 8-bit name must survive encoding and decoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fernlink/imap/uObjectsFolderNameCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string decoded = fernlink::DecodeFolderName(input);
    // Decoding never grows a name: each byte out comes from at least one byte in.
    if (decoded.size() > input.size()) std::abort();

    const std::string encoded = fernlink::EncodeFolderName(input);
    for (unsigned char c : encoded) {
        if (c < 0x20 || c > 0x7E) std::abort();
    }
    if (fernlink::DecodeFolderName(encoded) != input) std::abort();
    return 0;
}
