#pragma once

#include <string>
#include <vector>

#include "fernlink/imap/uObjectsProgress.h"
#include "platform/mapi/imsg_store.h"

namespace fernlink {

// A folder known on both sides (the store's folder sync log), or a folder of the local folder
// list of one run.
struct TFolderEntry {
    std::string RemoteName;   // path below the IPM subtree, with the server's delimiter
    std::string EntryID;      // the Outlook folder's entry identifier
    std::string FolderClass;  // container class; only in the local list, for GroupWare folders

    friend bool operator==(const TFolderEntry&, const TFolderEntry&) = default;
};

using TFolderEntries = std::vector<TFolderEntry>;

// Appends the store's folder sync log to `list`: one entry per index of PR_FOLDER_LOG_ENTRYIDS and
// PR_FOLDER_LOG_REMOTE_NAMES, only when both are present with the same number of values.
void ReadFolderSyncLog(mapi::IMsgStore* store, TFolderEntries& list, TProgress* progress);

// Stores `list` (identifiers and remote names, in list order; an empty list deletes both
// properties) and saves the message. When a property cannot be set nothing is saved. False on
// any failure.
[[nodiscard]] bool WriteFolderSyncLog(mapi::IMsgStore* store, const TFolderEntries& list,
                                      TProgress* progress);

}  // namespace fernlink
