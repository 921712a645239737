#pragma once

#include <cstddef>
#include <string_view>

namespace fernlink {

// The 1-based position of the last occurrence of `needle` in `text`; 0 when it does not occur or
// the needle is empty.
std::size_t LastPos(std::string_view needle, std::string_view text);

}  // namespace fernlink
