#pragma once

#include <string>
#include <vector>

#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/imap/uObjectsProgress.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imsg_store.h"

namespace fernlink {

// Brings the items of GroupWare folder `folder` of `store` and the messages of its server folder
// (`remoteName`, PR_SYNC_REMOTE_NAME) into step, in both directions, through a connection of its
// own made with the host, port, login, password and SSL flag of `connection` (the store-level
// connection, whose folder list gives the server name). Texts for the user go to `errors`,
// status and prompts to `progress`. The IPM subtree folder is left alone.
//
// The folder's sync log is written after the decision pass and after every item transferred;
// server changes are written to the recovery log first. Whatever happens the recovery log is
// deleted and the connection closed with expunge at the end; the folder's last-sync time is set
// unless an exception leaves the run, which then passes to the caller.
void SyncFolderMessages(mapi::IMsgStore* store, mapi::IMAPIFolder* folder,
                        std::vector<std::string>& errors, TProgress* progress,
                        const TIMAPMailbox& connection, const std::string& remoteName);

}  // namespace fernlink
