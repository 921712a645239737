#include "platform/mapi/codec_streams/stream_bytes.h"

#include <algorithm>
#include <memory>

namespace mapi::codec_streams {

using namespace com::codes;

com::HRESULT ReadToEnd(com::IStream* stream, std::vector<std::uint8_t>& bytes) {
    // Grow in steps rather than trusting a size the stream reports. The step buffer is left
    // uninitialised and kept below malloc's mmap threshold: filling a fresh 256 KiB buffer with
    // zeros for every small stream was most of the cost of decoding a message.
    constexpr com::ULONG kChunk = 64 * 1024;
    const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(kChunk);
    for (;;) {
        com::ULONG got = 0;
        com::HRESULT hr = stream->Read(chunk.get(), kChunk, &got);
        if (com::Failed(hr)) return hr;
        if (got == 0) return S_OK;
        bytes.insert(bytes.end(), chunk.get(), chunk.get() + std::min(got, kChunk));
    }
}

com::HRESULT WriteAll(com::IStream* stream, std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kChunk = 1u << 30;
    while (!bytes.empty()) {
        auto size = static_cast<com::ULONG>(std::min(bytes.size(), kChunk));
        com::ULONG written = 0;
        com::HRESULT hr = stream->Write(bytes.data(), size, &written);
        if (com::Failed(hr)) return hr;
        if (written == 0) return STG_E_WRITEFAULT;
        bytes = bytes.subspan(written);
    }
    return S_OK;
}

}  // namespace mapi::codec_streams
