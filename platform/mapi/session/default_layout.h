#pragma once

#include "platform/mapi/imsg_store.h"

namespace mapi::session {

// Gives a store the folders a new personal-folders store has: under the root folder "Top of
// Personal Folders" (the IPM subtree) with Deleted Items, Inbox, Outbox, Sent Items, Calendar,
// Contacts, Journal, Notes, Tasks and Drafts, their container classes, the special-folder
// identifiers on the root folder (PR_IPM_APPOINTMENT_ENTRYID ...) and on the store
// (PR_IPM_SUBTREE_ENTRYID, PR_IPM_WASTEBASKET_ENTRYID ...). A store that already has its IPM
// subtree is left alone. `store` must be writable.
[[nodiscard]] HRESULT EnsureDefaultLayout(IMsgStore* store);

}  // namespace mapi::session
