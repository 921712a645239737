// WrapCompressedRTFStream read in pieces of changing sizes gives the same text as decompressing
// the whole value at once, and reports damage the same way.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/com/memory_stream.h"
#include "platform/mapi/codec_streams/compressed_rtf_stream.h"
#include "platform/mapi/rtf/decompressor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte chooses the piece sizes; the rest is the compressed value.
    const std::uint8_t pieces = data[0];
    std::vector<std::uint8_t> value(data + 1, data + size);
    const auto whole = mapi::rtf::Decompress(value);

    auto compressed = com::CreateMemoryStream(value);
    com::Ptr<com::IStream> text;
    if (mapi::WrapCompressedRTFStream(compressed.get(), 0, text) != com::S_OK) std::abort();
    std::string read;
    char buffer[300];
    com::HRESULT last = com::S_OK;
    for (unsigned round = 0;; ++round) {
        const com::ULONG want = 1 + (pieces >> (round % 8) & 1 ? round * 37 % 299 : round % 3);
        com::ULONG got = 0;
        last = text->Read(buffer, want, &got);
        if (com::Failed(last) || got == 0) break;
        read.append(buffer, got);
    }
    if (whole.ok() != (last == com::S_OK)) std::abort();
    if (whole.ok() && read != *whole) std::abort();
    return 0;
}
