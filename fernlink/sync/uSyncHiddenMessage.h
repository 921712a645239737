#pragma once

#include <string_view>

#include "fernlink/imap/uObjectsProgress.h"
#include "platform/com/ptr.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imsg_store.h"

namespace fernlink {

// The folder's first associated message whose class begins with `messageClass` (letter case
// ignored), opened with best access; when there is none, a new associated message of that class,
// created through `progress` when given (else by the folder itself) and saved kept open for
// writing. Empty on any failure; nothing is reported.
com::Ptr<mapi::IMessage> GetHiddenMessage(mapi::IMAPIFolder* folder, std::string_view messageClass,
                                          TProgress* progress);

// The folder's "IPC.Vesk.FolderOptions" / "IPC.Vesk.SyncLog" message; empty (and nothing created)
// for a mail folder.
com::Ptr<mapi::IMessage> GetFolderOptionsMessage(mapi::IMAPIFolder* folder, TProgress* progress);
com::Ptr<mapi::IMessage> GetSyncLogMessage(mapi::IMAPIFolder* folder, TProgress* progress);

// The store's "IPC.Vesk.FolderSyncLog" / "IPC.Vesk.TimedFolderSync" message, in the IPM subtree
// folder; empty when that folder cannot be opened.
com::Ptr<mapi::IMessage> GetFolderSyncLogMessage(mapi::IMsgStore* store, TProgress* progress);
com::Ptr<mapi::IMessage> GetTimedSyncMessage(mapi::IMsgStore* store, TProgress* progress);

}  // namespace fernlink
