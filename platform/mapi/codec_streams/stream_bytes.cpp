#include "platform/mapi/codec_streams/stream_bytes.h"

#include <algorithm>

namespace mapi::codec_streams {

using namespace com::codes;

com::HRESULT ReadToEnd(com::IStream* stream, std::vector<std::uint8_t>& bytes) {
    // Grow in steps rather than trusting a size the stream reports.
    constexpr com::ULONG kChunk = 256 * 1024;
    for (;;) {
        std::size_t used = bytes.size();
        bytes.resize(used + kChunk);
        com::ULONG got = 0;
        com::HRESULT hr = stream->Read(bytes.data() + used, kChunk, &got);
        bytes.resize(used + (com::Succeeded(hr) ? got : 0));
        if (com::Failed(hr)) return hr;
        if (got == 0) return S_OK;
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
