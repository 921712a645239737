#pragma once

#include <memory>

#include "platform/mapi/session/imapi_session.h"
#include "platform/mapi/session/session_state.h"

namespace mapi::session {

// The profile section `uid` of the session's profile; writable with `writable`.
com::Ptr<IProfSect> MakeProfileSection(std::shared_ptr<SessionState> state, const MAPIUID& uid,
                                       bool writable);

}  // namespace mapi::session
