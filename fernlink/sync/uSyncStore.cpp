/*
 * Runs one synchronisation request for a store. It first recovers an interrupted run. Then, unless
 * the folder was synchronised within the last second, it opens the account's server connection,
 * reconciles the local folder tree against the server's folder list and records each folder's
 * server name. The folder log is shared by the four reconcile steps and rewritten after each one.
 * The connection is closed once the folder pass ends, and SyncFolderMessages then makes its own
 * connection from that connection's settings.
 */
#include "fernlink/sync/uSyncStore.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/imap/uIMAPMailboxes.h"
#include "fernlink/imap/uIMAPUpdateCheck.h"
#include "fernlink/resources/uResourceStrings.h"
#include "fernlink/store/uUtilsDateTime.h"
#include "fernlink/store/uUtilsPaths.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/sync/uRecoveryLog.h"
#include "fernlink/sync/uSyncFolderClass.h"
#include "fernlink/sync/uSyncFolderLog.h"
#include "fernlink/sync/uSyncHierarchy.h"
#include "fernlink/sync/uSyncHierarchyFolders.h"
#include "fernlink/sync/uSyncMessages.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/win/filetime.h"

namespace fernlink {

using namespace mapi;

namespace {

void SetStatus(TProgress* progress, const std::string& text) {
    if (progress) progress->SetStatus(text, 0);
}

bool Cancelled(TProgress* progress) {
    return progress != nullptr && progress->IsCancelled();
}

// Whether the folder's last synchronisation is at most a second from now: requests queued in the
// same moment then synchronise it once.
bool SyncedJustNow(IMAPIFolder* folder) {
    TDateTime last;
    PropValue value;
    if (HrGetOneProp(folder, PR_SYNC_LAST_SYNC_TIME, value) == S_OK) {
        if (const auto* time = value.As<mapi::FILETIME>()) {
            last = FileTimeToDateTime({time->dwLowDateTime, time->dwHighDateTime}, true);
        }
    }
    const auto now =
        std::chrono::time_point_cast<win::FileTimeTicks>(std::chrono::system_clock::now());
    const TDateTime localNow = FileTimeToDateTime(win::TimePointToFileTime(now), true);
    // TDateTime counts days, so 1.0 / 86400 is one second: two times 0.5 s apart differ by about
    // 0.0000058 and count as just synced. Both times pass through FileTimeToDateTime with the same
    // flag, so they compare on one scale. When the property is missing or not a FILETIME, `last`
    // keeps its default value.
    return std::abs(localNow.Value - last.Value) <= 1.0 / 86400;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's length, so a text shorter than the prefix yields itself and
    // compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// Opens the account connection of the store and lists the server's folders. Null when there is
// none: the account is incomplete, the password prompt was cancelled, or connecting or listing
// failed (the reason is then in `errors`). `installing` is set when the update check, run by the
// connection, decided to install.
std::unique_ptr<TIMAPMailbox> OpenAccountConnection(IMsgStore* store, TProgress* progress,
                                                    std::int32_t& connectionStatus,
                                                    std::vector<std::string>& errors,
                                                    bool& installing) {
    TStoreAccount account;
    // A store without a readable account or without a server gets no connection and no error text.
    if (com::Failed(ReadStoreAccount(store, account)) || !account.HasServer()) return nullptr;

    std::string password = account.Password;
    // A remembered, non-empty password is used as is. Otherwise the user is asked, and with no
    // progress sink the request ends here.
    if (!account.RememberPassword || password.empty()) {
        // The password typed is used for this connection only and never stored.
        if (progress == nullptr ||
            !progress->PromptPassword(
                std::string(LoadResString(IDS_PASSWORD_REQUIRED)),
                std::string(LoadResString(IDS_ENTER_PASSWORD_FOR)) + " " + account.Login, true,
                password)) {
            return nullptr;
        }
    }

    const std::string hostAndPort = account.Host + ":" + std::to_string(account.Port);
    SetStatus(progress, std::string(LoadResString(IDS_CONNECTING_TO)) + " " + hostAndPort + "...");

    // The shared error text is cleared before the attempt so that a failure reports only this
    // connection's reason, and it is cleared again once copied.
    IMAPMailboxes()->ClearError();
    auto connection =
        std::make_unique<TIMAPMailbox>(account.Host, static_cast<std::uint16_t>(account.Port),
                                       account.Login, password, account.UseSSL, "");
    connectionStatus = CONNECT_TRIED;
    if (!connection->Connect(true)) {
        SetStatus(progress, std::string(LoadResString(IDS_FAILED_TO_CONNECT)) + " " + hostAndPort);
        const std::string reason = IMAPMailboxes()->ErrorText();
        // Only these two reason prefixes mark the host unreachable; any other failure leaves
        // CONNECT_TRIED.
        if (StartsWith(reason, "Host not found ") || StartsWith(reason, "Can't connect to ")) {
            connectionStatus = CONNECT_UNREACHABLE;
        }
        if (!reason.empty()) errors.push_back(reason);
        IMAPMailboxes()->ClearError();
        return nullptr;
    }
    if (UpdateInstalling()) {
        installing = true;
        return nullptr;  // the destructor disconnects
    }
    SetStatus(progress, std::string(LoadResString(IDS_LOADING_FOLDERS)));
    // A failed listing returns null without adding anything to `errors`.
    if (!connection->ListFolders()) return nullptr;
    return connection;
}

void ReconcileFolderList(IMsgStore* store, IMAPIFolder* folder, TIMAPMailbox& connection,
                         std::vector<std::string>& errors, TProgress* progress) {
    TFolderEntries folderLog;
    TFolderEntries localList;
    // The folder log read here is updated in place by each of the steps below.
    ReadFolderSyncLog(store, folderLog, progress);
    LogMessage("Synchronizing folder list...");
    // Saved after each step, so that an interruption loses at most one step's record.
    BuildLocalFolderList(store, folder, connection, errors, folderLog, localList);
    (void)WriteFolderSyncLog(store, folderLog, progress);
    ReconcileDeletedFolders(store, connection, localList, folderLog, errors);
    (void)WriteFolderSyncLog(store, folderLog, progress);
    CreateRemoteFolders(store, localList, connection, folderLog);
    (void)WriteFolderSyncLog(store, folderLog, progress);
    CreateLocalFolders(store, localList, connection, folderLog);
    (void)WriteFolderSyncLog(store, folderLog, progress);

    // Folders that cannot be opened are skipped. Each other folder gets the server's name for its
    // remote name, saved at once.
    for (const TFolderEntry& entry : localList) {
        com::Ptr<IMAPIFolder> local;
        if (hierarchy::OpenFolder(store, entry.EntryID, local) != S_OK) continue;
        (void)hierarchy::SetStringAndSave(local.get(), PR_SYNC_SERVER_NAME,
                                          connection.ServerFolderName(entry.RemoteName));
    }
}

}  // namespace

void SyncStore(IMsgStore* store, IMAPIFolder* folder, TProgress* progress,
               std::int32_t& connectionStatus, std::vector<std::string>& errors) {
    // While an update installs nothing runs, not even recovery or the completion log line.
    if (UpdateInstalling()) return;
    (void)RecoverInterruptedRun(store, RecoveryLogPath());

    // A folder synchronised within the last second, or a store that is not GroupWare, goes
    // straight to the completion log line.
    if (!SyncedJustNow(folder) && IsGroupWareStore(store)) {
        bool installing = false;
        std::unique_ptr<TIMAPMailbox> connection =
            OpenAccountConnection(store, progress, connectionStatus, errors, installing);
        // Returning here skips the completion log line.
        if (installing) return;
        if (connection && !Cancelled(progress)) {
            ReconcileFolderList(store, folder, *connection, errors, progress);
            // The connection is closed before the message pass, which connects on its own with
            // these settings.
            connection->Disconnect();
            // Messages are synchronised only for a folder that IsMailFolder rejects, and only when
            // it has a remote name.
            if (!IsMailFolder(folder)) {
                const std::string remoteName =
                    hierarchy::ReadString(folder, PR_SYNC_REMOTE_NAME).value_or("");
                if (!remoteName.empty() && !Cancelled(progress)) {
                    SyncFolderMessages(store, folder, errors, progress, *connection, remoteName);
                }
            }
        }
    }
    LogMessage("Synchronization complete.");
}

}  // namespace fernlink
