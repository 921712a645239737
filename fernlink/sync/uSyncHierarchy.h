#pragma once

#include <string>
#include <vector>

#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/sync/uSyncFolderLog.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imsg_store.h"

// The four steps that make the store's folder tree and the server's folder list agree, run in
// this order by SyncStore with the folder sync log saved after each. Three lists meet: the local
// list (every folder below the IPM subtree, built afresh each run), the folder sync log (the
// folders known on both sides after the previous run) and the server list (connection.Folders).
// Failures are logged or silent, and a log entry whose action failed stays for the next run; only
// a refused rename reaches the user, through `errors`.
namespace fernlink {

// Finds the IPM subtree above `requestedFolder` and lists every folder below it into
// `localList`, in table order, depth first. A GroupWare folder gets its remote name stored; one
// whose remote name changed (renamed or moved in Outlook) is renamed on the server, and the
// remote names of the folder sync log entries below it follow.
void BuildLocalFolderList(mapi::IMsgStore* store, mapi::IMAPIFolder* requestedFolder,
                          TIMAPMailbox& connection, std::vector<std::string>& errors,
                          TFolderEntries& folderLog, TFolderEntries& localList);

// Mirrors deletions: a logged folder gone from the server is deleted in Outlook (never a special
// folder, and a mail folder only leaves the log); its items go by the item rule first (unchanged
// since the last synchronisation deleted, changed ones moved to Deleted Items) and `errors` tells
// the user. A logged folder gone from Outlook is deleted on the server when the server lists it
// with a folder class.
void ReconcileDeletedFolders(mapi::IMsgStore* store, TIMAPMailbox& connection,
                             TFolderEntries& localList, TFolderEntries& folderLog,
                             std::vector<std::string>& errors);

// Creates on the server every local GroupWare folder the server does not have (and empties its
// sync log, so that its items are uploaded as new); takes the server's class where both have the
// folder with different classes.
void CreateRemoteFolders(mapi::IMsgStore* store, TFolderEntries& localList,
                         TIMAPMailbox& connection, TFolderEntries& folderLog);

// Creates in Outlook every server folder with a class that the local list lacks, with any missing
// parents as plain folders, and offers a new contacts folder as an address book.
void CreateLocalFolders(mapi::IMsgStore* store, TFolderEntries& localList, TIMAPMailbox& connection,
                        TFolderEntries& folderLog);

// Appends (entryId, remoteName) to the folder sync log unless the store's CompareEntryIDs finds
// an entry for the same folder there.
void AddFolderLogEntry(const std::string& entryId, const std::string& remoteName,
                       TFolderEntries& folderLog, mapi::IMsgStore* store);

}  // namespace fernlink
