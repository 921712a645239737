#include "platform/com/byte_buffer_stream.h"

namespace com {
namespace {

// Streams in memory stay below this size: a 32-bit Read count must be able to reach every byte,
// and a runaway Seek + Write must not ask for an absurd allocation.
constexpr std::uint64_t kMaxSize = std::numeric_limits<std::int32_t>::max();

}  // namespace

HRESULT ByteBufferStream::Read(void* buffer, ULONG size, ULONG* read) {
    if (buffer == nullptr && size > 0) return STG_E_INVALIDPOINTER;
    std::uint64_t available = position_ < data_.size() ? data_.size() - position_ : 0;
    auto count = static_cast<ULONG>(std::min<std::uint64_t>(size, available));
    if (count > 0) std::memcpy(buffer, data_.data() + position_, count);
    position_ += count;
    if (read) *read = count;
    return S_OK;
}

HRESULT ByteBufferStream::Write(const void* buffer, ULONG size, ULONG* written) {
    if (written) *written = 0;
    if (!writable_) return STG_E_ACCESSDENIED;
    if (buffer == nullptr && size > 0) return STG_E_INVALIDPOINTER;
    std::uint64_t end = position_ + size;
    if (end > kMaxSize) return STG_E_MEDIUMFULL;
    if (end > data_.size()) data_.resize(end);
    if (size > 0) std::memcpy(data_.data() + position_, buffer, size);
    position_ = end;
    if (written) *written = size;
    return S_OK;
}

HRESULT ByteBufferStream::Seek(std::int64_t move, ULONG origin, std::uint64_t* new_position) {
    std::int64_t base = 0;
    switch (origin) {
        case STREAM_SEEK_SET:
            base = 0;
            break;
        case STREAM_SEEK_CUR:
            base = static_cast<std::int64_t>(position_);
            break;
        case STREAM_SEEK_END:
            base = static_cast<std::int64_t>(data_.size());
            break;
        default:
            return STG_E_INVALIDFUNCTION;
    }
    if ((move < 0 && base + move < 0) ||
        (move > 0 && static_cast<std::uint64_t>(move) > kMaxSize)) {
        return STG_E_INVALIDFUNCTION;
    }
    position_ = static_cast<std::uint64_t>(base + move);
    if (new_position) *new_position = position_;
    return S_OK;
}

HRESULT ByteBufferStream::SetSize(std::uint64_t size) {
    if (!writable_) return STG_E_ACCESSDENIED;
    if (size > kMaxSize) return STG_E_MEDIUMFULL;
    data_.resize(size);
    return S_OK;
}

HRESULT ByteBufferStream::CopyTo(IStream* target, std::uint64_t size, std::uint64_t* read,
                                 std::uint64_t* written) {
    return CopyStreamData(this, target, size, read, written);
}

HRESULT ByteBufferStream::Stat(STATSTG* stat, ULONG) {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    stat->cbSize = data_.size();
    return S_OK;
}

}  // namespace com
