#include "platform/com/stream.h"

#include <algorithm>
#include <vector>

namespace com {

HRESULT CopyStreamData(IStream* source, IStream* target, std::uint64_t size, std::uint64_t* read,
                       std::uint64_t* written) {
    if (target == nullptr) return STG_E_INVALIDPOINTER;
    std::vector<std::uint8_t> buffer(64 * 1024);
    std::uint64_t total_read = 0;
    std::uint64_t total_written = 0;
    HRESULT hr = S_OK;
    while (total_read < size) {
        auto chunk = static_cast<ULONG>(std::min<std::uint64_t>(buffer.size(), size - total_read));
        ULONG got = 0;
        hr = source->Read(buffer.data(), chunk, &got);
        if (Failed(hr) || got == 0) break;
        total_read += got;
        ULONG put = 0;
        hr = target->Write(buffer.data(), got, &put);
        total_written += put;
        if (Failed(hr)) break;
    }
    if (read) *read = total_read;
    if (written) *written = total_written;
    return Failed(hr) ? hr : S_OK;
}

}  // namespace com
