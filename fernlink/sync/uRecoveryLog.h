#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imsg_store.h"
#include "platform/mapi/session/imapi_session.h"

namespace fernlink {

// Between a change on the server (an append, a \Deleted flag) and the save of the folder's sync
// log, the change is written to the recovery log first, so that a run killed in that window can
// be repaired the next time the plug-in starts. None of the writers reports an error: losing the
// file only reopens the window it closes.

// Creates (or truncates) the file at `path` and, when the folder's PR_STORE_ENTRYID and
// PR_ENTRYID can both be read, writes the two header lines.
void StartRecoveryLog(mapi::IMAPIFolder* folder, const std::filesystem::path& path);

// Appends one line (CR LF added) to the existing file; a missing file loses the line.
void AppendRecoveryLog(std::string_view line, const std::filesystem::path& path);

// Deletes the file when it exists.
void DeleteRecoveryLog(const std::filesystem::path& path);

// Applies the record lines (the file's lines after its header) to the folder's sync log, then
// writes and saves the log. Damaged lines are skipped; nothing is raised. False only when the
// log could not be written or saved (the lines are then still needed).
bool ReplayRecoveryLog(mapi::IMAPIFolder* folder, const std::vector<std::string>& lines);

// When a recovery log survives at `path`: logs "Processing recovery log " + path, opens the store
// and folder its header names through `session`, replays it into that folder's sync log and logs
// "Recovery log processed.". The file is deleted afterwards, unless the sync log could not be
// saved: then it stays for the next attempt. Nothing is raised.
void ProcessRecoveryLog(mapi::IMAPISession* session, const std::filesystem::path& path);

// The same at the start of a synchronisation of `store`: a surviving log of a folder of this
// store is replayed first; one of another store is deleted, as before. False when the log is
// this store's and its replay could not be saved: the file stays and nothing must overwrite it.
bool RecoverInterruptedRun(mapi::IMsgStore* store, const std::filesystem::path& path);

// The same for the plug-in's recovery log (RecoveryLogPath).
void ProcessRecoveryLog(mapi::IMAPISession* session);

}  // namespace fernlink
