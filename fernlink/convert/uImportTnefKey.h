#pragma once

#include <cstdint>

namespace fernlink {

// A pseudo-random 16-bit key for a new TNEF stream; the generator is seeded from the clock once
// per process. Callable from any thread.
std::uint16_t NextTnefKey();

}  // namespace fernlink
