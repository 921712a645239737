#pragma once

#include <string>
#include <string_view>

#include "platform/com/ptr.h"
#include "platform/mapi/session/imapi_session.h"

namespace mapi {

// Profiles live under the desktop root, one file per profile. A profile name is 1 to 64
// letters, digits, spaces, '-', '_' or '.', not starting with '.'.

// Creates an empty profile. MAPI_E_COLLISION when it exists, MAPI_E_INVALID_PARAMETER for a bad
// name, MAPI_E_CALL_FAILED when the desktop root is unknown. *error gets a text for people.
[[nodiscard]] HRESULT CreateProfile(std::string_view name, std::string* error = nullptr);
// Removes a profile (its store files stay). MAPI_E_NOT_FOUND when there is none.
[[nodiscard]] HRESULT DeleteProfile(std::string_view name, std::string* error = nullptr);

// Logs on to profile `profile` and returns its session. The calling thread must have called
// MAPIInitialize (MAPI_E_NOT_INITIALIZED). MAPI_E_LOGON_FAILED for an unknown profile, with a text
// in *error. `ui_param`, `password` and `flags` are accepted for the shape of the call.
[[nodiscard]] HRESULT MAPILogonEx(ULONG ui_param, std::string_view profile,
                                  std::string_view password, ULONG flags,
                                  com::Ptr<IMAPISession>& session, std::string* error = nullptr);

}  // namespace mapi
