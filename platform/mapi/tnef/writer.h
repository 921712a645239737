#pragma once

#include <cstdint>

#include "platform/mapi/tnef/message.h"
#include "platform/mapi/tnef/result.h"

namespace mapi::tnef {

struct EncodeOptions {
    std::uint16_t key = 0;
    std::uint32_t oem_codepage = 1252;
    // Embedded messages nested deeper than this make encoding fail.
    int max_depth = 16;
};

// Writes a message as a TNEF stream: version, code page, the legacy message attributes that
// older readers look for (class, subject, dates, priority) next to the complete property list
// in attMAPIProps, the recipient table when there are recipients, and per attachment its
// rendering, title, dates, data and property list; an embedded message goes into
// PR_ATTACH_DATA_OBJ as a nested stream. Decode gives the same properties back, except
// PT_ERROR and PT_NULL values, which mark properties that could not be read and are not
// written. Fails on a property whose value does not fit its type or a named property without
// a name.
Result<Bytes> Encode(const Message& message, const EncodeOptions& options = {});

}  // namespace mapi::tnef
