#include <algorithm>
#include <string>
#include <vector>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/imap/uObjectsFolderName.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/sync/uSyncFolderClass.h"
#include "fernlink/sync/uSyncHierarchy.h"
#include "fernlink/sync/uSyncHierarchyFolders.h"
#include "fernlink/sync/uSyncHierarchyNames.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"

namespace fernlink {

using namespace mapi;
using namespace hierarchy;

namespace {

// The default folders named on the store's root folder: never deleted by the synchronisation.
std::vector<std::string> SpecialFolderIds(IMsgStore* store) {
    std::vector<std::string> ids;
    com::Ptr<IMAPIFolder> root;
    if (OpenRootFolder(store, MAPI_BEST_ACCESS, root) != S_OK) return ids;
    const PropTagArray tags{PR_IPM_APPOINTMENT_ENTRYID, PR_IPM_CONTACT_ENTRYID,
                            PR_IPM_JOURNAL_ENTRYID,     PR_IPM_NOTE_ENTRYID,
                            PR_IPM_TASK_ENTRYID,        PR_IPM_DRAFTS_ENTRYID};
    PropValues values;
    if (com::Failed(root->GetProps(&tags, 0, values))) return ids;
    for (PropTag tag : tags) {
        if (const PropValue* value = FindProp(values, tag)) {
            const Binary& bytes = *value->As<Binary>();
            ids.emplace_back(bytes.begin(), bytes.end());
        }
    }
    return ids;
}

// Where a logged folder stands on the server: listed at or below its remote name (present), and
// whether the first folder listed under exactly that name carries a class.
struct TServerMatch {
    bool Present = false;
    bool Classed = false;
};

TServerMatch MatchServer(const TIMAPMailbox& connection, const std::string& remoteName) {
    TServerMatch match;
    TIMAPFolderName path(connection.Delimiter);
    path.SetPath(remoteName);
    bool named = false;
    for (const TIMAPFolder& folder : connection.Folders) {
        if (path.IsPrefixOfPath(folder.DisplayName)) match.Present = true;
        if (!named && SameName(folder.DisplayName, remoteName)) {
            named = true;
            match.Classed = !folder.FolderClass.empty();
        }
    }
    return match;
}

// Deletes the local folder of a log entry whose server folder is gone; true when it is gone.
bool DeleteLocalFolder(IMsgStore* store, IMAPIFolder* folder, const TFolderEntry& entry,
                       TFolderEntries& localList) {
    LogMessage("Deleting local folder with remote name " + entry.RemoteName);
    auto parentId = ReadBytes(folder, PR_PARENT_ENTRYID);
    if (!parentId) return false;
    com::Ptr<IMAPIFolder> parent;
    if (OpenFolder(store, *parentId, parent) != S_OK) return false;
    const std::string& id = entry.EntryID;
    const EntryIdRef ref(reinterpret_cast<const std::uint8_t*>(id.data()), id.size());
    // DEL_FOLDERS and the value 1; whether a folder still holding items goes too is the store's
    // decision, and one that stays is tried again on the next run.
    if (parent->DeleteFolder(ref, DEL_FOLDERS | 1) != S_OK) return false;
    auto local = std::find_if(localList.begin(), localList.end(),
                              [&](const TFolderEntry& e) { return e.EntryID == id; });
    if (local != localList.end()) localList.erase(local);
    return true;
}

}  // namespace

void ReconcileDeletedFolders(IMsgStore* store, TIMAPMailbox& connection, TFolderEntries& localList,
                             TFolderEntries& folderLog) {
    const std::vector<std::string> specialIds = SpecialFolderIds(store);
    for (std::size_t i = folderLog.size(); i-- > 0;) {
        const TFolderEntry entry = folderLog[i];
        const TServerMatch match = MatchServer(connection, entry.RemoteName);
        com::Ptr<IMAPIFolder> folder;
        const HRESULT opened = OpenFolder(store, entry.EntryID, folder);

        bool drop = false;
        if (opened == S_OK) {
            if (match.Present) continue;
            // Deleted on the server.
            if (IsMailFolder(folder.get())) {
                drop = true;
            } else if (std::any_of(specialIds.begin(), specialIds.end(),
                                   [&](const std::string& special) {
                                       return SameEntry(store, special, entry.EntryID);
                                   })) {
                LogMessage("Cannot delete special folder with remote name " + entry.RemoteName);
                drop = true;
            } else {
                drop = DeleteLocalFolder(store, folder.get(), entry, localList);
            }
        } else if (opened == MAPI_E_NOT_FOUND || opened == MAPI_E_OBJECT_DELETED) {
            // Deleted in Outlook. A server folder without class is a plain mail folder of the
            // account and stays.
            if (match.Classed) {
                LogMessage("Deleting remote folder with remote name " + entry.RemoteName);
                (void)connection.DeleteFolder(connection.ServerFolderName(entry.RemoteName));
            }
            drop = true;
        }
        if (drop) folderLog.erase(folderLog.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace fernlink
