/*
 * Carries out the two creating steps of the hierarchy synchronisation and the folder sync log
 * append they share. CreateRemoteFolders walks the local list and creates on the server each
 * classed folder the server does not list. CreateLocalFolders walks the server list and builds in
 * the store each classed folder missing from the local list, with any missing parents. Both append
 * to the local list or the folder log as they go. Where both sides have a folder under the same
 * name with different classes, both steps give it the server's class through TakeServerClass.
 */
#include <cstddef>
#include <optional>
#include <string>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/imap/uObjectsFolderName.h"
#include "fernlink/sync/uSyncHiddenMessage.h"
#include "fernlink/sync/uSyncHierarchy.h"
#include "fernlink/sync/uSyncHierarchyAddressBook.h"
#include "fernlink/sync/uSyncHierarchyFolders.h"
#include "fernlink/sync/uSyncHierarchyNames.h"
#include "fernlink/sync/uSyncLog.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"

namespace fernlink {

using namespace mapi;
using namespace hierarchy;

namespace {

// Gives the local folder `entry` the server's class, in the store and in the list entry.
// False when the folder does not open.
bool TakeServerClass(IMsgStore* store, TFolderEntry& entry, const std::string& serverClass) {
    com::Ptr<IMAPIFolder> folder;
    // Only a folder that does not open leaves the entry unchanged; the list entry takes the new
    // class even when saving it to the folder fails.
    if (OpenFolder(store, entry.EntryID, folder) != S_OK) return false;
    (void)SetStringAndSave(folder.get(), PR_CONTAINER_CLASS, serverClass);
    entry.FolderClass = serverClass;
    return true;
}

// A folder new on the server starts with an empty sync log and no UIDVALIDITY, so that every
// item is uploaded by the next message synchronisation.
void ResetMessageState(IMAPIFolder* folder) {
    PropProblems problems;
    (void)folder->DeleteProps({PR_SYNC_UIDVALIDITY}, &problems);
    // With a null progress, a missing sync log message is created by the folder itself.
    if (auto message = GetSyncLogMessage(folder, nullptr)) {
        // The emptied log is saved only when writing it succeeded.
        if (WriteSyncLog(message.get(), {})) (void)message->SaveChanges(0);
    }
}

}  // namespace

void AddFolderLogEntry(const std::string& entryId, const std::string& remoteName,
                       TFolderEntries& folderLog, IMsgStore* store) {
    for (const TFolderEntry& entry : folderLog) {
        // CompareEntryIDs, not byte equality, decides, so two differently encoded identifiers of
        // one folder count as one entry.
        if (SameEntry(store, entry.EntryID, entryId)) return;
    }
    // Log entries carry no class: the third field stays empty.
    folderLog.push_back({remoteName, entryId, {}});
}

void CreateRemoteFolders(IMsgStore* store, TFolderEntries& localList, TIMAPMailbox& connection,
                         TFolderEntries& folderLog) {
    for (TFolderEntry& entry : localList) {
        // Only GroupWare folders have a class in the local list, so mail folders are never created
        // on the server from here.
        if (entry.FolderClass.empty()) continue;

        TIMAPFolderName path(connection.Delimiter);
        path.SetPath(entry.RemoteName);
        bool present = false;
        bool named = false;
        for (const TIMAPFolder& server : connection.Folders) {
            // The folder is present even when the server lists only folders below it. Example with
            // '/': remote name "A" and a server folder "A/B" mark it present, so nothing is
            // created and the entry only joins the log.
            if (path.IsPrefixOfPath(server.DisplayName)) present = true;
            // Only the first server folder with exactly this name decides the class.
            if (!named && SameName(server.DisplayName, entry.RemoteName)) {
                named = true;
                if (!SameName(server.FolderClass, entry.FolderClass)) {
                    (void)TakeServerClass(store, entry, server.FolderClass);
                }
            }
        }

        if (present) {
            AddFolderLogEntry(entry.EntryID, entry.RemoteName, folderLog, store);
            continue;
        }
        com::Ptr<IMAPIFolder> folder;
        // A local folder that no longer opens is skipped rather than created on the server.
        if (OpenFolder(store, entry.EntryID, folder) != S_OK) continue;
        LogMessage("Creating remote folder " + entry.RemoteName);
        // The remote name is turned into the server's form by ServerFolderName before creation.
        if (connection.CreateFolder(connection.ServerFolderName(entry.RemoteName),
                                    entry.FolderClass)) {
            AddFolderLogEntry(entry.EntryID, entry.RemoteName, folderLog, store);
            ResetMessageState(folder.get());
        } else {
            LogMessage("Could not create remote folder");
        }
    }
}

void CreateLocalFolders(IMsgStore* store, TFolderEntries& localList, TIMAPMailbox& connection,
                        TFolderEntries& folderLog) {
    const char delimiter = connection.Delimiter;
    for (const TIMAPFolder& server : connection.Folders) {
        // Server folders without a class are plain mail folders and are not made in Outlook.
        if (server.FolderClass.empty()) continue;

        std::optional<std::size_t> known;
        // Only the first local entry with this name counts; a folder known locally can only take
        // the server's class.
        for (std::size_t i = 0; i < localList.size() && !known; ++i) {
            if (SameName(localList[i].RemoteName, server.DisplayName)) known = i;
        }
        if (known) {
            TFolderEntry& entry = localList[*known];
            if (!SameName(entry.FolderClass, server.FolderClass)) {
                (void)TakeServerClass(store, entry, server.FolderClass);
            }
            continue;
        }

        TIMAPFolderName path(delimiter);
        path.SetPath(server.DisplayName);
        LogMessage("Creating local folder " + path.GetPath());

        // Start below the deepest folder of the path that exists locally (the earliest of equals).
        std::optional<std::size_t> ancestor;
        std::size_t depth = 0;
        for (std::size_t i = 0; i < localList.size(); ++i) {
            TIMAPFolderName local(delimiter);
            local.SetPath(localList[i].RemoteName);
            // Example with '/': for server path "A/B/C" and local entries "A" and "A/B", the
            // ancestor becomes "A/B" with depth 2, so the loop below creates only "C".
            if (local.IsPrefixOf(path) && (!ancestor || local.Count() > depth)) {
                ancestor = i;
                depth = local.Count();
            }
        }
        com::Ptr<IMAPIFolder> current;
        std::string currentPath;
        if (ancestor) {
            currentPath = localList[*ancestor].RemoteName;
            // If the ancestor does not open, this server folder is given up until the next run.
            if (OpenFolder(store, localList[*ancestor].EntryID, current) != S_OK) continue;
        } else if (OpenIPMSubtree(store, current) != S_OK) {
            continue;
        }

        // Without an ancestor, depth stays 0 and the whole path is created below the IPM subtree.
        for (std::size_t i = depth; i < path.Count(); ++i) {
            com::Ptr<IMAPIFolder> created;
            // OPEN_IF_EXISTS opens a folder of that name that is already there, so a parent
            // missing only from the local list is reused, not duplicated.
            if (com::Failed(current->CreateFolder(FOLDER_GENERIC, path[i], {}, nullptr,
                                                  OPEN_IF_EXISTS, created)) ||
                !created) {
                // On a failed step the folders made so far stay in the local list, and the deeper
                // ones are not made.
                break;
            }
            current = created;
            const std::string entryId = ReadBytes(current.get(), PR_ENTRYID).value_or("");
            currentPath = JoinRemoteName(currentPath, path[i], delimiter);
            const bool last = i + 1 == path.Count();
            // Intermediate folders enter the local list without class, as plain folders, and never
            // enter the folder log.
            localList.push_back({currentPath, entryId, last ? server.FolderClass : std::string()});
            // The folder keeps the server's name, also where its display name had to be cleaned.
            (void)SetStringAndSave(current.get(), PR_SYNC_REMOTE_NAME, currentPath);
            if (last) {
                folderLog.push_back({currentPath, entryId, {}});
                (void)HrSetOneProp(current.get(),
                                   String8Prop(PR_CONTAINER_CLASS, server.FolderClass));
                // This call comes after the class is set because ShowContactsAsAddressBook reads
                // PR_CONTAINER_CLASS to pick contacts folders.
                ShowContactsAsAddressBook(current.get(), store);
            }
        }
    }
}

}  // namespace fernlink
