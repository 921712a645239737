#pragma once

#include <cstdint>

namespace win {

// The fixed-width integer types of the Windows interfaces the stand-ins mirror.
using DWORD = std::uint32_t;
using WORD = std::uint16_t;

}  // namespace win
