/*
 * Builds the local folder list for BuildLocalFolderList by walking the hierarchy tables
 * recursively from the IPM subtree, and keeps the server in step when a GroupWare folder's remote
 * name has changed. FindIPMSubtree picks the start folder. TLocalFolderScan holds the store,
 * connection, error list, folder log and local list for the whole walk, and Scan uses CameFrom and
 * Rename for each folder. A remote name is the parent's remote name joined with the cleaned
 * display name, so the name settled for a parent shapes the name of every folder below it.
 */
#include <string>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/imap/uObjectsFolderName.h"
#include "fernlink/resources/uResourceStrings.h"
#include "fernlink/store/uUtilsMapiProps.h"
#include "fernlink/sync/uSyncFolderClass.h"
#include "fernlink/sync/uSyncHierarchy.h"
#include "fernlink/sync/uSyncHierarchyFolders.h"
#include "fernlink/sync/uSyncHierarchyNames.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"

namespace fernlink {

using namespace mapi;
using namespace hierarchy;

namespace {

class TLocalFolderScan {
public:
    // Only references are held, so the connection and every list must outlive the scan, which
    // appends to localList and edits folderLog in place.
    TLocalFolderScan(IMsgStore* store, TIMAPMailbox& connection, std::vector<std::string>& errors,
                     TFolderEntries& folderLog, TFolderEntries& localList)
        : store_(store),
          connection_(connection),
          errors_(errors),
          folderLog_(folderLog),
          localList_(localList),
          delimiter_(connection.Delimiter) {}

    void Scan(IMAPIFolder* parent, const std::string& parentPath);

private:
    // The folder's stored remote name `oldName` differs from `remoteName`: renames the server
    // folder. Gives the remote name the folder has afterwards.
    // Whether `oldName`, the folder's remote name, is `cleanedName` before its cleaning.
    bool CameFrom(const std::string& oldName, const std::string& parentPath,
                  const std::string& cleanedName) const;
    std::string Rename(IMAPIFolder* child, const std::string& parentPath,
                       const std::string& oldName, std::string remoteName);
    bool RenameOnServer(const std::string& oldName, const std::string& newName);
    void RebaseLogEntries(const std::string& oldName, const std::string& newName);

    IMsgStore* store_;
    TIMAPMailbox& connection_;
    std::vector<std::string>& errors_;
    TFolderEntries& folderLog_;
    TFolderEntries& localList_;
    char delimiter_;
};

// PR_SYNC_REMOTE_NAME is the stored remote name compared with the one rebuilt from display names,
// and PR_SUBFOLDERS decides whether to recurse.
const PropTagArray kHierarchyColumns{PR_ENTRYID, PR_DISPLAY_NAME, PR_CONTAINER_CLASS, PR_SUBFOLDERS,
                                     PR_SYNC_REMOTE_NAME};

const std::string* StringColumn(const Row& row, PropTag tag) {
    const PropValue* value = FindProp(row, tag);
    // Null when the column is absent or not a string; callers treat both cases as no value.
    return value ? value->As<std::string>() : nullptr;
}

void TLocalFolderScan::Scan(IMAPIFolder* parent, const std::string& parentPath) {
    com::Ptr<IMAPITable> table;
    // A table that cannot be read leaves this branch out of the local list without a message.
    if (parent->GetHierarchyTable(0, table) != S_OK) return;
    RowSet rows;
    if (HrQueryAllRows(table.get(), &kHierarchyColumns, nullptr, nullptr, 0, rows) != S_OK) return;

    for (const Row& row : rows) {
        const PropValue* idValue = FindProp(row, PR_ENTRYID);
        if (idValue == nullptr) continue;
        const Binary& idBytes = *idValue->As<Binary>();
        const std::string entryId(idBytes.begin(), idBytes.end());
        com::Ptr<IMAPIFolder> child;
        // A row whose folder does not open is left out, together with its subfolders.
        if (OpenFolder(parent, entryId, child) != S_OK) continue;

        const std::string* folderClass = StringColumn(row, PR_CONTAINER_CLASS);
        // A folder without a class counts as a mail folder, not GroupWare.
        const bool groupWare = folderClass != nullptr && !IsMailFolderClass(*folderClass);
        const std::string* displayName = StringColumn(row, PR_DISPLAY_NAME);
        // Example with '/': display name "Team" under parent path "Work" gives "Work/Team"; at the
        // top level the parent path is empty.
        std::string remoteName = JoinRemoteName(
            parentPath, CleanFolderName(displayName ? *displayName : "", delimiter_), delimiter_);

        if (groupWare) {
            const std::string* oldName = StringColumn(row, PR_SYNC_REMOTE_NAME);
            // On the folder's first scan its current name is stored, and no rename is attempted.
            if (oldName == nullptr) {
                (void)SetStringAndSave(child.get(), PR_SYNC_REMOTE_NAME, remoteName);
            } else if (!SameName(*oldName, remoteName)) {
                if (CameFrom(*oldName, parentPath, remoteName)) {
                    // A server name with characters cleaned here ("a:b" shown as "a_b") stays
                    // the folder's name: cleaning it again is no rename.
                    remoteName = *oldName;
                } else {
                    // Rename returns the name the folder actually has afterwards, and that name
                    // becomes the parent path of its subfolders.
                    remoteName = Rename(child.get(), parentPath, *oldName, std::move(remoteName));
                }
            }
        }

        // Mail folders enter the list too, without class, so paths below them and
        // CreateLocalFolders' ancestor search can find them.
        localList_.push_back({remoteName, entryId, groupWare ? *folderClass : std::string()});

        const PropValue* subfolders = FindProp(row, PR_SUBFOLDERS);
        // Recursion passes the settled remote name, so the subfolders of a renamed folder are
        // named under its new name.
        if (subfolders != nullptr && *subfolders->As<bool>()) Scan(child.get(), remoteName);
    }
}

bool TLocalFolderScan::CameFrom(const std::string& oldName, const std::string& parentPath,
                                const std::string& cleanedName) const {
    TIMAPFolderName old(delimiter_);
    old.SetPath(oldName);
    // An empty old name can never match.
    if (old.Count() == 0) return false;
    std::string oldParent;
    // Example with '/': the old name "A/x" gives oldParent "A". The check holds when the parent
    // path is "A" and "A" joined with the cleaned "x" equals the current name.
    for (std::size_t i = 0; i + 1 < old.Count(); ++i)
        oldParent = JoinRemoteName(oldParent, old[i], delimiter_);
    return SameName(oldParent, parentPath) &&
           SameName(JoinRemoteName(parentPath, CleanFolderName(old[old.Count() - 1], delimiter_),
                                   delimiter_),
                    cleanedName);
}

std::string TLocalFolderScan::Rename(IMAPIFolder* child, const std::string& parentPath,
                                     const std::string& oldName, std::string remoteName) {
    LogMessage("Renaming remote folder " + oldName + " to " + remoteName);
    bool renamed = RenameOnServer(oldName, remoteName);
    // Moved below a folder the server lacks (a mail folder is never created there): create the
    // parent without class and try once more.
    if (!renamed && !parentPath.empty() && connection_.FolderExists(oldName) &&
        !connection_.FolderExists(parentPath)) {
        // The rename is repeated only when creating the parent succeeds; a second failure is
        // handled like any refused rename.
        if (connection_.CreateFolder(connection_.ServerFolderName(parentPath), "")) {
            renamed = RenameOnServer(oldName, remoteName);
        }
    }

    if (renamed) {
        (void)SetStringAndSave(child, PR_SYNC_REMOTE_NAME, remoteName);
        // Logged names at or below the old name follow. Otherwise ReconcileDeletedFolders would
        // find the old name gone from the server and delete the folder locally.
        RebaseLogEntries(oldName, remoteName);
        return remoteName;
    }

    LogMessage("Could not rename folder");
    errors_.push_back(std::string(LoadResString(IDS_RENAME_FOLDER_FAILED)) + " " + oldName + " " +
                      std::string(LoadResString(IDS_RENAME_FOLDER_TO)) + " " + remoteName);
    TIMAPFolderName oldPath(delimiter_);
    oldPath.SetPath(oldName);
    TIMAPFolderName parent(delimiter_);
    parent.SetPath(parentPath);
    // Example with '/': for old name "A/B" and parent "A", 2 = 1 + 1 and "A" prefixes it, so the
    // display name goes back to "B". A folder moved under another parent fails this test and keeps
    // its new place.
    if (oldPath.Count() == parent.Count() + 1 && parent.IsPrefixOf(oldPath)) {
        // Renamed in place: the folder takes its old name back, so both sides agree again.
        if (HrSetOneProp(child, String8Prop(PR_DISPLAY_NAME, oldPath[oldPath.Count() - 1])) ==
            S_OK) {
            // The remote name returns to the old one only when setting the display name worked.
            remoteName = oldName;
        }
    }
    // When the old name could not be restored, the new name is stored, so the next run finds no
    // difference and does not retry the rename.
    if (remoteName != oldName) (void)SetStringAndSave(child, PR_SYNC_REMOTE_NAME, remoteName);
    return remoteName;
}

bool TLocalFolderScan::RenameOnServer(const std::string& oldName, const std::string& newName) {
    // Both names pass through ServerFolderName, which gives the server's form of a remote name.
    return connection_.RenameFolder(connection_.ServerFolderName(oldName),
                                    connection_.ServerFolderName(newName));
}

void TLocalFolderScan::RebaseLogEntries(const std::string& oldName, const std::string& newName) {
    TIMAPFolderName oldPath(delimiter_);
    oldPath.SetPath(oldName);
    for (TFolderEntry& entry : folderLog_) {
        // Covers the renamed folder and every logged folder below it. Example with '/': renaming
        // "A" to "Z" turns "A/B" into "Z/B".
        if (!oldPath.IsPrefixOfPath(entry.RemoteName)) continue;
        entry.RemoteName = RebaseRemoteName(entry.RemoteName, oldName, newName, delimiter_);
        com::Ptr<IMAPIFolder> folder;
        // The stored remote name follows as well, so when the scan reaches that folder, in this
        // run or the next, it finds no rename.
        if (OpenFolder(store_, entry.EntryID, folder) == S_OK) {
            (void)SetStringAndSave(folder.get(), PR_SYNC_REMOTE_NAME, entry.RemoteName);
        }
    }
}

// The IPM subtree at or above `folder`, following PR_PARENT_ENTRYID; a failed step, or a folder
// that is its own parent, ends the walk at the folder reached.
com::Ptr<IMAPIFolder> FindIPMSubtree(IMsgStore* store, IMAPIFolder* folder) {
    com::Ptr<IMAPIFolder> current(folder);
    while (!IsIPMSubtree(current.get(), store)) {
        auto self = ReadBytes(current.get(), PR_ENTRYID);
        auto parentId = ReadBytes(current.get(), PR_PARENT_ENTRYID);
        // A folder whose parent is itself is the top of the store; comparing through the store
        // ends the loop there.
        if (!self || !parentId || SameEntry(store, *self, *parentId)) break;
        com::Ptr<IMAPIFolder> parent;
        if (OpenFolder(store, *parentId, parent) != S_OK) break;
        current = parent;
    }
    if (IsIPMSubtree(current.get(), store)) return current;
    // A folder outside the visible tree (the root folder, say) would make every path below it
    // wrong and rename the whole tree on the server: take the store's IPM subtree instead.
    com::Ptr<IMAPIFolder> subtree;
    if (OpenIPMSubtree(store, subtree) == S_OK) return subtree;
    return current;
}

}  // namespace

void BuildLocalFolderList(IMsgStore* store, IMAPIFolder* requestedFolder, TIMAPMailbox& connection,
                          std::vector<std::string>& errors, TFolderEntries& folderLog,
                          TFolderEntries& localList) {
    // The scan starts at the found folder with an empty path, so top-level folders get their bare
    // cleaned names as remote names.
    com::Ptr<IMAPIFolder> subtree = FindIPMSubtree(store, requestedFolder);
    // Without a start folder the local list is left as it was given.
    if (!subtree) return;
    TLocalFolderScan(store, connection, errors, folderLog, localList).Scan(subtree.get(), "");
}

}  // namespace fernlink
