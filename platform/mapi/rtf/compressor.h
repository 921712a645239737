#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/mapi/rtf/result.h"

namespace mapi::rtf {

// Compresses RTF text into the LZFu form: header, CRC and contents. Each position takes the
// longest dictionary match (2 to 17 bytes), the oldest one among equals, else a literal.
// Fails only for text too large for the 32-bit header.
Result<std::vector<std::uint8_t>> Compress(std::string_view text);

// Wraps RTF text in the uncompressed MELA form (CRC 0), for writers that must not compress.
Result<std::vector<std::uint8_t>> StoreUncompressed(std::string_view text);

}  // namespace mapi::rtf
