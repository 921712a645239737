#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/com/object.h"
#include "platform/com/stream.h"

namespace com {

// Base for streams whose content is a byte vector in memory: implements reading, writing, seeking
// and sizing; subclasses decide what Commit and Revert mean.
class ByteBufferStream : public Object<IStream> {
public:
    HRESULT Read(void* buffer, ULONG size, ULONG* read) override;
    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override;
    HRESULT Seek(std::int64_t move, ULONG origin, std::uint64_t* new_position) override;
    HRESULT SetSize(std::uint64_t size) override;
    HRESULT CopyTo(IStream* target, std::uint64_t size, std::uint64_t* read,
                   std::uint64_t* written) override;
    HRESULT Stat(STATSTG* stat, ULONG flags) override;

protected:
    explicit ByteBufferStream(std::vector<std::uint8_t> data, bool writable)
        : data_(std::move(data)), writable_(writable) {}

    std::vector<std::uint8_t>& data() { return data_; }
    const std::vector<std::uint8_t>& data() const { return data_; }
    bool writable() const { return writable_; }
    void set_position(std::uint64_t position) { position_ = position; }

private:
    std::vector<std::uint8_t> data_;
    std::uint64_t position_ = 0;
    bool writable_;
};

}  // namespace com
