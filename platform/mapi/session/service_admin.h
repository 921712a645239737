#pragma once

#include <memory>

#include "platform/mapi/session/imapi_session.h"
#include "platform/mapi/session/session_state.h"

namespace mapi::session {

// The service administration of the session's profile.
com::Ptr<IMsgServiceAdmin> MakeServiceAdmin(std::shared_ptr<SessionState> state);
// The provider administration of service `service_uid`.
com::Ptr<IProviderAdmin> MakeProviderAdmin(std::shared_ptr<SessionState> state,
                                           const ServiceRecord& service);

}  // namespace mapi::session
