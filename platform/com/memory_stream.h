#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/com/stream.h"

namespace com {

// A growable stream in memory, positioned at 0, holding a copy of `initial`. Commit and Revert do
// nothing (the memory is the only copy).
Ptr<IStream> CreateMemoryStream(std::vector<std::uint8_t> initial = {});

// The whole content of a memory stream made by CreateMemoryStream (empty for any other stream).
std::vector<std::uint8_t> MemoryStreamData(IStream* stream);

}  // namespace com
