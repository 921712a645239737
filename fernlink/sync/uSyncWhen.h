#pragma once

#include <cstdint>

#include "fernlink/imap/uObjectsProgress.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imsg_store.h"

namespace fernlink {

// The stored PR_SYNC_WHEN is the flag set with 0 and 1 swapped, so that a missing value means
// SYNC_ON_OPEN: stored 0 is SYNC_ON_OPEN alone, stored 1 the empty set (manual only), any other
// value the set itself.
TSyncFlags DecodeSyncWhen(std::int32_t stored);
std::int32_t EncodeSyncWhen(TSyncFlags flags);

// The folder's sync-when flags. A mail folder has none, except the IPM subtree folder which
// reports SYNC_ON_OPEN. A GroupWare folder's are read from its FolderOptions message (created
// here when missing); a missing message or value decodes to SYNC_ON_OPEN.
TSyncFlags GetFolderSyncFlags(mapi::IMAPIFolder* folder, mapi::IMsgStore* store);

// Stores `flags` as the folder's PR_SYNC_WHEN on its FolderOptions message and saves the message
// kept open for writing. False for a mail folder or when the message cannot be had or written.
[[nodiscard]] bool SetFolderSyncFlags(mapi::IMAPIFolder* folder, TSyncFlags flags,
                                      TProgress* progress = nullptr);

}  // namespace fernlink
