#pragma once

#include <cstdint>
#include <span>

namespace mapi::rtf {

// The checksum of compressed RTF contents: CRC-32 with the reflected polynomial 0xEDB88320,
// starting from 0 and without a final inversion. Pass the previous result as `crc` to continue
// over data that arrives in pieces.
std::uint32_t Crc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0);

}  // namespace mapi::rtf
