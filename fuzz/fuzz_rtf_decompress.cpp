// The compressed-RTF decompressor on arbitrary bytes, whole and in two pieces; whatever
// decompresses must survive compression and decompression unchanged.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/mapi/rtf/compressor.h"
#include "platform/mapi/rtf/decompressor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mapi::rtf;
    const std::span input(data, size);
    auto whole = Decompress(input);

    Decompressor pieces;
    std::string text;
    const std::size_t cut = size / 3;
    const bool fed = pieces.Feed(input.first(cut), text) && pieces.Feed(input.subspan(cut), text);
    if (whole.ok() != (fed && pieces.Finish().ok())) std::abort();
    if (!whole) return 0;
    if (text != *whole) std::abort();

    auto packed = Compress(*whole);
    if (!packed) std::abort();
    auto back = Decompress(*packed);
    if (!back || *back != *whole) std::abort();
    return 0;
}
