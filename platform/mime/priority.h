#pragma once

#include <string_view>

#include "platform/mime/message.h"

namespace mime {

// The priority a "Priority" or "X-Priority" value stands for: "non-urgent" or "non-priority" (any
// letter case) is low, another value containing "urgent" is high, otherwise the first word read
// as a number 1 to 5 (1 highest .. 5 lowest); anything else is normal.
MessagePriority ParsePriority(std::string_view value);

}  // namespace mime
