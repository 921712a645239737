#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/imap/uObjectsFolderName.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/sync/uSyncFolderClass.h"
#include "fernlink/sync/uSyncHiddenMessage.h"
#include "fernlink/sync/uSyncHierarchy.h"
#include "fernlink/sync/uSyncHierarchyFolders.h"
#include "fernlink/sync/uSyncHierarchyNames.h"
#include "fernlink/sync/uSyncLog.h"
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

// Takes the items out of a folder whose server folder is gone, by the item rule: those unchanged
// since the last synchronisation are deleted, the others (changed, or never synchronised) are
// moved to Deleted Items. False when any of them could not be taken out: the folder then stays.
bool EmptyByTheItemRule(IMsgStore* store, IMAPIFolder* folder, bool& moved) {
    TSyncEntries log;
    if (auto message = GetSyncLogMessage(folder, nullptr)) ReadSyncLog(message.get(), log);
    std::map<std::string, FILETIME> agreed;
    for (const auto& entry : log)
        if (!entry.EntryID.empty()) agreed[entry.EntryID] = entry.ModTime;

    com::Ptr<IMAPITable> contents;
    RowSet rows;
    const PropTagArray columns{PR_ENTRYID, PR_LAST_MODIFICATION_TIME};
    if (com::Failed(folder->GetContentsTable(0, contents)) || !contents ||
        com::Failed(HrQueryAllRows(contents.get(), &columns, nullptr, nullptr, 0, rows))) {
        return false;
    }
    EntryList unchanged, changed;
    for (const auto& row : rows) {
        const PropValue* id = FindProp(row, PR_ENTRYID);
        if (!id) return false;
        const Binary& bytes = *id->As<Binary>();
        const std::string key(bytes.begin(), bytes.end());
        const PropValue* time = FindProp(row, PR_LAST_MODIFICATION_TIME);
        const auto it = agreed.find(key);
        if (it != agreed.end() && time && CompareFileTime(it->second, *time->As<FILETIME>()) >= 0) {
            unchanged.push_back(bytes);
        } else {
            changed.push_back(bytes);
        }
    }
    if (!changed.empty()) {
        const auto wastebasketId = ReadBytes(store, PR_IPM_WASTEBASKET_ENTRYID);
        com::Ptr<IMAPIFolder> wastebasket;
        if (!wastebasketId || OpenFolder(store, *wastebasketId, wastebasket) != S_OK ||
            folder->CopyMessages(changed, nullptr, wastebasket.get(), MESSAGE_MOVE) != S_OK) {
            return false;
        }
        moved = true;
    }
    return unchanged.empty() || folder->DeleteMessages(unchanged, 0) == S_OK;
}

// Deletes the local folder of a log entry whose server folder is gone; true when it is gone.
bool DeleteLocalFolder(IMsgStore* store, IMAPIFolder* folder, const TFolderEntry& entry,
                       TFolderEntries& localList, std::vector<std::string>& errors) {
    LogMessage("Deleting local folder with remote name " + entry.RemoteName);
    auto parentId = ReadBytes(folder, PR_PARENT_ENTRYID);
    if (!parentId) return false;
    com::Ptr<IMAPIFolder> parent;
    if (OpenFolder(store, *parentId, parent) != S_OK) return false;
    // A folder that keeps items is not deleted: it would come back on the server with all of
    // them, undoing the owner's deletion.
    bool moved = false;
    if (!EmptyByTheItemRule(store, folder, moved)) return false;
    const std::string& id = entry.EntryID;
    const EntryIdRef ref(reinterpret_cast<const std::uint8_t*>(id.data()), id.size());
    // Its hidden messages go with it; a subfolder made in Outlook since (not on the server yet)
    // keeps the folder, which is then tried again on the next run.
    if (parent->DeleteFolder(ref, DEL_MESSAGES) != S_OK) return false;
    auto local = std::find_if(localList.begin(), localList.end(),
                              [&](const TFolderEntry& e) { return e.EntryID == id; });
    if (local != localList.end()) localList.erase(local);
    errors.push_back("The folder " + entry.RemoteName +
                     " was deleted on the server, so it was deleted here too" +
                     (moved ? "; its items changed since the last synchronization were moved to "
                              "Deleted Items."
                            : "."));
    return true;
}

}  // namespace

void ReconcileDeletedFolders(IMsgStore* store, TIMAPMailbox& connection, TFolderEntries& localList,
                             TFolderEntries& folderLog, std::vector<std::string>& errors) {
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
                drop = DeleteLocalFolder(store, folder.get(), entry, localList, errors);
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
