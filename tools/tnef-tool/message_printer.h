#pragma once

#include <ostream>

#include "platform/mapi/imessage.h"

namespace tnef_tool {

// Prints every property of the message (named ones with their property set and name), then each
// attachment with its properties, and the content of embedded messages, indented. Returns the
// first failure of the store, S_OK otherwise.
[[nodiscard]] mapi::HRESULT PrintMessage(mapi::IMessage* message, std::ostream& out);

}  // namespace tnef_tool
