#pragma once

#include <map>

#include "platform/mapi/pst/message_data.h"

namespace mapi::pst {

// Rewrites the named-property identifiers of a message (and of its recipients, attachments and
// embedded messages) through `ids`, for a copy into another store. Named properties without an
// entry in `ids` are left out.
MessageData RemapNamedProps(const MessageData& message, const std::map<ULONG, ULONG>& ids);

// The named-property identifiers a message uses anywhere.
void CollectNamedIds(const MessageData& message, std::map<ULONG, ULONG>& ids);

}  // namespace mapi::pst
