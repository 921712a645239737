#pragma once

#include <cstdint>

#include "platform/com/unknown.h"

namespace com {

inline constexpr ULONG STREAM_SEEK_SET = 0;
inline constexpr ULONG STREAM_SEEK_CUR = 1;
inline constexpr ULONG STREAM_SEEK_END = 2;

inline constexpr ULONG STGC_DEFAULT = 0;

inline constexpr ULONG STATFLAG_DEFAULT = 0;
inline constexpr ULONG STATFLAG_NONAME = 1;

struct STATSTG {
    std::uint64_t cbSize = 0;
};

// A byte stream with a position, as OLE defines it. Read returns S_OK with fewer bytes than asked
// for at the end of the stream; writing past the end grows the stream. Streams opened on a
// property or a file become durable on Commit.
class IStream : public IUnknown {
public:
    using Base = IUnknown;
    static constexpr IID iid{0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    [[nodiscard]] virtual HRESULT Read(void* buffer, ULONG size, ULONG* read) = 0;
    [[nodiscard]] virtual HRESULT Write(const void* buffer, ULONG size, ULONG* written) = 0;
    // origin is STREAM_SEEK_SET, _CUR or _END; a position before the start is
    // STG_E_INVALIDFUNCTION.
    [[nodiscard]] virtual HRESULT Seek(std::int64_t move, ULONG origin,
                                       std::uint64_t* new_position) = 0;
    [[nodiscard]] virtual HRESULT SetSize(std::uint64_t size) = 0;
    // Copies up to `size` bytes from the current position to `target`'s current position.
    [[nodiscard]] virtual HRESULT CopyTo(IStream* target, std::uint64_t size, std::uint64_t* read,
                                         std::uint64_t* written) = 0;
    [[nodiscard]] virtual HRESULT Commit(ULONG flags) = 0;
    [[nodiscard]] virtual HRESULT Revert() = 0;
    [[nodiscard]] virtual HRESULT Stat(STATSTG* stat, ULONG flags) = 0;
};

inline constexpr const IID& IID_IStream = IStream::iid;
inline constexpr const IID& IID_IUnknown = IUnknown::iid;

// The CopyTo of any stream, done through Read and Write; for use by implementations.
HRESULT CopyStreamData(IStream* source, IStream* target, std::uint64_t size, std::uint64_t* read,
                       std::uint64_t* written);

}  // namespace com
