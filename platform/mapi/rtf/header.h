#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/mapi/rtf/result.h"

namespace mapi::rtf {

// Compression types of the header ("LZFu" and "MELA" read as little-endian words).
inline constexpr std::uint32_t kCompressed = 0x75465A4C;
inline constexpr std::uint32_t kUncompressed = 0x414C454D;
inline constexpr std::size_t kHeaderSize = 16;

// The 16-byte header in front of compressed RTF.
struct Header {
    std::uint32_t comp_size = 0;  // bytes of contents plus the 12 header bytes after this field
    std::uint32_t raw_size = 0;   // bytes of RTF text
    std::uint32_t comp_type = kCompressed;
    std::uint32_t crc = 0;  // of the contents when compressed, 0 when not

    // Bytes of contents that follow the header.
    std::uint32_t ContentSize() const { return comp_size - 12; }

    bool operator==(const Header&) const = default;
};

// Reads the header from the first 16 bytes; fails on short input, an unknown type or a size
// field smaller than the rest of the header.
Result<Header> ParseHeader(std::span<const std::uint8_t> bytes);

// The 16 bytes of `header`.
std::array<std::uint8_t, kHeaderSize> SerializeHeader(const Header& header);

}  // namespace mapi::rtf
