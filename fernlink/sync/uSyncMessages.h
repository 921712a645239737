#pragma once

#include <string>
#include <vector>

#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/imap/uObjectsProgress.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imsg_store.h"

namespace fernlink {

// Brings the items of the GroupWare folder `folder` of `store` and the messages of its server
// mailbox into step. `connection` is the store-level connection of SyncStore, already
// disconnected: only its host, port, login, password and SSL flag are used, for a connection of
// its own to the folder's mailbox. `remoteName` is the folder's PR_SYNC_REMOTE_NAME. Texts for the
// user are appended to `errors`.
void SyncFolderMessages(mapi::IMsgStore* store, mapi::IMAPIFolder* folder,
                        std::vector<std::string>& errors, TProgress* progress,
                        const TIMAPMailbox& connection, const std::string& remoteName);

}  // namespace fernlink
