#include "platform/com/memory_stream.h"

#include "platform/com/byte_buffer_stream.h"

namespace com {
namespace {

class MemoryStream final : public ByteBufferStream {
public:
    explicit MemoryStream(std::vector<std::uint8_t> initial)
        : ByteBufferStream(std::move(initial), true) {}

    HRESULT Commit(ULONG) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }

    const std::vector<std::uint8_t>& bytes() const { return data(); }
};

}  // namespace

Ptr<IStream> CreateMemoryStream(std::vector<std::uint8_t> initial) {
    return MakeObject<MemoryStream>(std::move(initial));
}

std::vector<std::uint8_t> MemoryStreamData(IStream* stream) {
    if (auto* memory = dynamic_cast<MemoryStream*>(stream)) return memory->bytes();
    return {};
}

}  // namespace com
