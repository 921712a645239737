#pragma once

#include <string_view>

#include "platform/mapi/prop_value.h"

namespace fernlink {

// The MAPI one-off entry identifier of an SMTP address: 4 zero flag bytes, the one-off provider
// UID, version 0, flags 0x0001 (no rich information), then the display name, "SMTP" and the
// address, each 8-bit text ended by one zero byte.
mapi::Binary OneOffEntryId(std::string_view displayName, std::string_view address);

// A flat entry list holding one entry: count 1, the byte size of the entries (identifier length
// + 4), the identifier length and the identifier bytes, every number 32-bit little-endian.
mapi::Binary FlatEntryList(const mapi::Binary& entryId);

}  // namespace fernlink
