#pragma once

#include <ostream>

#include "platform/mapi/session/imapi_session.h"

namespace tools {

// Prints the session's services (kind, display name, UID, store file) and stores (display name,
// provider, entry id) and, for each store, its folder tree with container classes and item
// counts (normal and hidden). A store that cannot be opened is reported and skipped. Returns
// false when something could not be read.
bool InspectSession(mapi::IMAPISession* session, std::ostream& out);

}  // namespace tools
