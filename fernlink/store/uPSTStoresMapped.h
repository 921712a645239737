#pragma once

#include <string_view>

#include "platform/com/hresult.h"
#include "platform/mapi/session/imapi_session.h"

namespace fernlink {

// The caption of a shortcut added with an empty caption.
inline constexpr std::string_view DEFAULT_SHORTCUT_CAPTION = "IMAP4 Server";

// Marks the store as a GroupWare mailbox (or not): opens it for writing and sets PR_ACCOUNT_MAPPED
// on its root folder. When mapping, and the plug-in can reach the Outlook bar, it adds a shortcut
// to the store's IPM subtree under `caption` unless one already points there; a shortcut that
// answers to SetIcon gets the plug-in's icon. Object-model errors leave the flag set and are not
// reported. Unmapping only clears the flag: a shortcut stays. The result is that of setting the
// flag.
[[nodiscard]] com::HRESULT SetStoreMapped(mapi::IMAPISession* session,
                                          std::string_view storeEntryId, bool mapped,
                                          std::string_view caption);

}  // namespace fernlink
