#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/mapi/tnef/property.h"
#include "platform/mapi/tnef/result.h"

namespace mapi::tnef {

// Reads a counted property list (the data of attMAPIProps, attAttachment, or one recipient row
// of attRecipTable) and the position just after it. Counts are checked against the bytes left
// before anything is allocated.
Result<std::vector<Property>> DecodePropList(std::span<const std::uint8_t> data,
                                             std::size_t* consumed = nullptr);

// Writes a counted property list. Named properties (ids from 0x8000) need a name and get ids
// from 0x8000 in order of first appearance; values must fit their types.
Result<Bytes> EncodePropList(const std::vector<Property>& props);

}  // namespace mapi::tnef
