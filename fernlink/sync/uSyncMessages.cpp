#include "fernlink/sync/uSyncMessages.h"

#include <exception>
#include <memory>
#include <optional>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/imap/uIMAPMailboxes.h"
#include "fernlink/imap/uObjectsFolderUser.h"
#include "fernlink/resources/uResourceStrings.h"
#include "fernlink/store/uUtilsHex.h"
#include "fernlink/store/uUtilsMapiProps.h"
#include "fernlink/store/uUtilsPaths.h"
#include "fernlink/sync/uRecoveryLog.h"
#include "fernlink/sync/uRecoveryLogFormat.h"
#include "fernlink/sync/uSyncDecision.h"
#include "fernlink/sync/uSyncFolderClass.h"
#include "fernlink/sync/uSyncHiddenMessage.h"
#include "fernlink/sync/uSyncHierarchyFolders.h"
#include "fernlink/sync/uSyncHook.h"
#include "fernlink/sync/uSyncLog.h"
#include "fernlink/sync/uSyncLogWriter.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "fernlink/sync/uSyncTransfer.h"
#include "platform/com/class_registry.h"
#include "platform/com/late_bound.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/win/message_beep.h"
#include "platform/win/message_box.h"

namespace fernlink {

using namespace mapi;
using com::Failed;
using com::Succeeded;

namespace {

std::string ToBytes(const Binary& binary) {
    return std::string(binary.begin(), binary.end());
}

Binary ToBinary(const std::string& bytes) {
    return Binary(bytes.begin(), bytes.end());
}

EntryList ToEntryList(const std::vector<std::string>& ids) {
    EntryList list;
    list.reserve(ids.size());
    for (const auto& id : ids)
        list.push_back(ToBinary(id));
    return list;
}

com::Ptr<IMAPIFolder> OpenWastebasket(IMsgStore* store) {
    com::Ptr<IMAPIFolder> folder;
    const auto id = hierarchy::ReadBytes(store, PR_IPM_WASTEBASKET_ENTRYID);
    if (!id || hierarchy::OpenFolder(store, *id, folder) != S_OK) return {};
    return folder;
}

// The automation side of a calendar folder: deleting through the object model (which moves the
// item to Deleted Items) and refreshing the busy status of a new appointment.
class TCalendarModel {
public:
    bool Open(IMAPIFolder* folder) {
        com::Ptr<com::IDispatch> app;
        for (int attempt = 0; attempt < 2 && !app; ++attempt) {
            if (Failed(com::CreateOleObject("Outlook.Application", &app))) app.reset();
        }
        if (!app) return false;
        nameSpace_ = com::CallMethod(app.get(), "GetNamespace", {com::Variant("MAPI")}).Object();
        storeHex_ = BinToHex(hierarchy::ReadBytes(folder, PR_STORE_ENTRYID).value_or(""));
        return true;
    }

    com::Ptr<com::IDispatch> Item(const std::string& entryId) const {
        return com::CallMethod(nameSpace_.get(), "GetItemFromID",
                               {com::Variant(BinToHex(entryId)), com::Variant(storeHex_)})
            .Object();
    }

    void Delete(const std::string& entryId) const {
        if (auto item = Item(entryId)) (void)com::CallMethod(item.get(), "Delete");
    }

    // Setting the busy status to free and back makes Outlook recompute the free/busy blocks of an
    // appointment that arrived from the server.
    void RefreshBusyStatus(const std::string& entryId) const {
        auto item = Item(entryId);
        if (!item) return;
        const auto status = com::GetProperty(item.get(), "BusyStatus").value.ToInt32();
        if (!status || *status == 0) return;
        (void)com::PutProperty(item.get(), "BusyStatus", com::Variant(std::int32_t{0}));
        (void)com::CallMethod(item.get(), "Save");
        (void)com::PutProperty(item.get(), "BusyStatus", com::Variant(*status));
        (void)com::CallMethod(item.get(), "Save");
    }

private:
    com::Ptr<com::IDispatch> nameSpace_;
    std::string storeHex_;
};

// The sync log of the run: kept in memory and stored through an incremental writer, so that the
// write after each item costs the same however long the log is.
class TRunLog {
public:
    explicit TRunLog(com::Ptr<IMessage> message) : message_(std::move(message)) {
        writer_ = TSyncLogWriter::Open(message_.get());
        if (writer_) {
            entries_ = writer_->Entries();
        } else {
            ReadSyncLog(message_.get(), entries_);
        }
    }
    TSyncEntries& Entries() { return entries_; }

    void Write() {
        stale_ = writer_ ? !writer_->Write(entries_) : !WriteSyncLog(message_.get(), entries_);
    }
    void Append(const TSyncEntry& entry) {
        entries_.push_back(entry);
        if (writer_ && !stale_) {
            stale_ = !writer_->Append(entry);
        } else {
            Write();
        }
    }
    void Save() { (void)message_->SaveChanges(0); }

private:
    com::Ptr<IMessage> message_;
    std::unique_ptr<TSyncLogWriter> writer_;
    TSyncEntries entries_;
    bool stale_ = false;  // the stored log lags behind entries_
};

class TServerActions : public TDecisionActions {
public:
    TServerActions(TIMAPMailbox& mailbox, TProgress* progress, std::filesystem::path recovery)
        : mailbox_(mailbox), progress_(progress), recovery_(std::move(recovery)) {}
    void FlagDeleted(const std::string& uidSet) override {
        (void)mailbox_.SetFlags(uidSet, "\\Deleted", false);
        ReachSyncHook(TSyncHookPoint::FlaggedDeleted);
    }
    void ReplacementStarting(const TSyncEntry& entry) override {
        AppendRecoveryLog(FormatDeleteLine(entry.EntryID, entry.UID), recovery_);
    }
    bool Cancelled() override { return progress_ && progress_->IsCancelled(); }

private:
    TIMAPMailbox& mailbox_;
    TProgress* progress_;
    std::filesystem::path recovery_;
};

// Whatever ends the run: the recovery log goes and the folder connection is closed, expunging
// the messages flagged \Deleted.
struct TRunGuard {
    std::filesystem::path recovery;
    std::unique_ptr<TIMAPMailbox> mailbox;
    ~TRunGuard() {
        DeleteRecoveryLog(recovery);
        if (mailbox) mailbox->DisconnectExpunge();
    }
};

bool Cancelled(TProgress* progress) {
    return progress && progress->IsCancelled();
}

void Status(TProgress* progress, const std::string& text, float fraction) {
    if (progress) progress->SetStatus(text, fraction);
}

std::string Counted(int textId, std::size_t i, std::size_t n) {
    return std::string(LoadResString(textId)) + " " + std::to_string(i + 1) + " / " +
           std::to_string(n);
}

struct TFolderRun {
    IMsgStore* store;
    IMAPIFolder* folder;
    std::vector<std::string>& errors;
    TProgress* progress;
    const TIMAPMailbox& connection;
    const std::string& remoteName;
    bool isCalendar = false;
    bool isTask = false;
    com::Ptr<IMAPIFolder> wastebasket;

    void AppendLibraryErrors() {
        if (IMAPMailboxes()->HasError()) errors.push_back(IMAPMailboxes()->ErrorText());
    }

    void MoveToWastebasket(const std::vector<std::string>& ids) {
        if (ids.empty() || !wastebasket) return;
        (void)folder->CopyMessages(ToEntryList(ids), nullptr, wastebasket.get(), MESSAGE_MOVE);
    }

    // The guarded part of the run; returning early is finishing the run.
    void Run(TRunGuard& guard) {
        const std::string serverName = connection.ServerFolderName(remoteName);
        IMAPMailboxes()->ClearError();
        guard.mailbox =
            std::make_unique<TIMAPMailbox>(connection.Host, connection.Port, connection.User,
                                           connection.Password, connection.UseSSL, serverName);
        TIMAPMailbox& mailbox = *guard.mailbox;
        if (!mailbox.Connect(false)) {
            AppendLibraryErrors();
            return;
        }

        auto message = GetSyncLogMessage(folder, progress);
        if (!message) return;
        com::Ptr<IMAPITable> contents;
        if (Failed(folder->GetContentsTable(0, contents)) || !contents) return;

        TRunLog log(message);
        LogMessage(std::to_string(log.Entries().size()) + " messages in sync log");

        const PropTagArray columns{PR_ENTRYID, PR_LAST_MODIFICATION_TIME};
        RowSet rows;
        if (const HRESULT hr = HrQueryAllRows(contents.get(), &columns, nullptr, nullptr, 0, rows);
            Failed(hr)) {
            LogMessage("HrQueryAllRows error " + std::to_string(static_cast<std::int32_t>(hr)));
            return;
        }
        TLocalEntries local;
        local.reserve(rows.size());
        for (const auto& row : rows) {
            TLocalEntry entry;
            if (const PropValue* id = FindProp(row, PR_ENTRYID)) {
                entry.EntryID = ToBytes(*id->As<Binary>());
            }
            if (const PropValue* time = FindProp(row, PR_LAST_MODIFICATION_TIME)) {
                entry.ModTime = *time->As<FILETIME>();
            }
            local.push_back(std::move(entry));
        }
        rows.clear();
        LogMessage(std::to_string(local.size()) + " messages in Outlook folder");

        IMAPMailboxes()->ClearError();
        Status(progress, std::string(LoadResString(IDS_LOADING_REMOTE_IDS)), 0);
        const std::uint32_t count = mailbox.FetchFlags();
        if (IMAPMailboxes()->HasError()) {
            AppendLibraryErrors();
            return;
        }
        TRemoteEntries remote;
        remote.reserve(count);
        for (std::uint32_t msgno = 1; msgno <= count; ++msgno) {
            const std::uint32_t uid = mailbox.GetUID(msgno);
            if (uid == 0) return;
            const std::uint8_t state = mailbox.GetMessageState(msgno);
            if (state & REMOTE_DELETED) continue;
            remote.push_back(TRemoteEntry{uid, state});
        }
        LogMessage(std::to_string(remote.size()) + " messages on IMAP4 server");

        TDecisionRights rights;
        PropValue stored;
        std::uint32_t oldValidity = 0;
        if (HrGetOneProp(folder, PR_SYNC_UIDVALIDITY, stored) == S_OK &&
            stored.As<std::int32_t>()) {
            oldValidity = static_cast<std::uint32_t>(*stored.As<std::int32_t>());
        }
        const std::uint32_t validity = mailbox.GetUIDValidity();
        if (oldValidity != 0 && validity != 0 && oldValidity != validity) {
            LogMessage("The UIDValidity has changed (Outlook: " + std::to_string(oldValidity) +
                       ", server: " + std::to_string(validity) + ")");
            rights.UIDValidityChanged = true;
        }

        IMAPMailboxes()->ClearError();
        const TIMAPRights myRights = mailbox.GetMyRights(serverName);
        if (IMAPMailboxes()->HasError()) {
            AppendLibraryErrors();
            return;
        }
        rights.MayDelete = (myRights & RIGHT_DELETE) != 0;
        rights.MayInsert = (myRights & RIGHT_INSERT) != 0;
        rights.MayAdminister = (myRights & RIGHT_ADMINISTER) != 0;

        TCalendarModel calendar;
        if (isCalendar && !calendar.Open(folder)) {
            LogMessage("Could not create Outlook.Application object, aborting sync");
            return;
        }

        StartRecoveryLog(folder, guard.recovery);

        TRunNotices notices;
        TDecisionOutcome outcome;
        if (!Cancelled(progress)) {
            TServerActions actions(mailbox, progress, guard.recovery);
            outcome =
                RunDecisionPass(log.Entries(), local, remote, rights, actions, errors, notices);
        }

        if (!outcome.DeleteList.empty()) {
            LogMessage(std::to_string(outcome.DeleteList.size()) +
                       " messages to delete from Outlook");
            if (isCalendar) {
                for (const auto& id : outcome.DeleteList)
                    calendar.Delete(id);
                if (wastebasket) {
                    (void)wastebasket->DeleteMessages(ToEntryList(outcome.DeleteList), 0);
                }
            } else {
                (void)folder->DeleteMessages(ToEntryList(outcome.DeleteList), 0);
            }
        }
        if (!outcome.MoveList.empty()) {
            LogMessage(std::to_string(outcome.MoveList.size()) +
                       " messages to move to Deleted Items");
            MoveToWastebasket(outcome.MoveList);
        }
        (void)HrSetOneProp(folder,
                           LongProp(PR_SYNC_UIDVALIDITY, static_cast<std::int32_t>(validity)));
        log.Write();

        if (!Cancelled(progress)) Download(mailbox, remote, rights, calendar, log);
        if (!Cancelled(progress)) Upload(mailbox, local, rights, notices, log, guard.recovery);
        log.Save();
    }

    void Download(TIMAPMailbox& mailbox, TRemoteEntries& remote, const TDecisionRights& rights,
                  const TCalendarModel& calendar, TRunLog& log) {
        const std::size_t n = remote.size();
        LogMessage(std::to_string(n) + " messages to download");
        for (std::size_t i = 0; i < n; ++i) {
            Status(progress, Counted(IDS_DOWNLOADING, i, n),
                   static_cast<float>(i) / static_cast<float>(n));
            TRemoteEntry entry = remote[i];
            // A task that arrives is new to its owner: it stays unread.
            if (isTask) entry.Flags &= static_cast<std::uint8_t>(~REMOTE_READ);
            try {
                auto synced =
                    DownloadMessage(folder, mailbox, entry, progress, rights.MayAdminister);
                if (synced) {
                    if (isCalendar && !synced->EntryID.empty())
                        RefreshBusyStatus(*synced, calendar);
                    log.Append(*synced);
                } else if (!mailbox.Ping()) {
                    if (progress) progress->SetCancelled(true);
                }
            } catch (...) {
                LogMessage("Exception caught downloading message from server");
            }
            if (Cancelled(progress)) {
                (void)win::MessageBeep(win::MB_OK);
                break;
            }
        }
    }

    void RefreshBusyStatus(TSyncEntry& entry, const TCalendarModel& calendar) {
        try {
            calendar.RefreshBusyStatus(entry.EntryID);
            if (const auto time = ItemModTime(folder, entry.EntryID)) entry.ModTime = *time;
        } catch (...) {
            // The item stays as downloaded; its busy blocks show at the next change.
        }
    }

    void Upload(TIMAPMailbox& mailbox, TLocalEntries& local, const TDecisionRights& rights,
                TRunNotices& notices, TRunLog& log, const std::filesystem::path& recovery) {
        if (!rights.MayInsert) {
            if (!local.empty()) {
                if (!notices.AddDenied) {
                    notices.AddDenied = true;
                    errors.emplace_back(LoadResString(IDS_NO_ADD_PERMISSION));
                }
                std::vector<std::string> ids;
                for (const auto& entry : local)
                    ids.push_back(entry.EntryID);
                MoveToWastebasket(ids);
            }
            return;
        }
        const std::size_t n = local.size();
        LogMessage(std::to_string(n) + " messages to upload");
        for (std::size_t i = 0; i < n; ++i) {
            Status(progress, Counted(IDS_UPLOADING, i, n),
                   static_cast<float>(i) / static_cast<float>(n));
            try {
                auto synced = UploadMessage(folder, mailbox, local[i], progress,
                                            rights.MayAdminister, errors, notices.UploadError);
                if (synced) {
                    AppendRecoveryLog(FormatUploadLine(synced->EntryID, synced->UID), recovery);
                    ReachSyncHook(TSyncHookPoint::Appended);
                    log.Append(*synced);
                }
            } catch (...) {
                LogMessage("Exception caught uploading message to server");
            }
            if (Cancelled(progress)) {
                (void)win::MessageBeep(win::MB_OK);
                break;
            }
        }
    }
};

}  // namespace

void SyncFolderMessages(IMsgStore* store, IMAPIFolder* folder, std::vector<std::string>& errors,
                        TProgress* progress, const TIMAPMailbox& connection,
                        const std::string& remoteName) {
    if (IsIPMSubtree(folder, store)) return;
    const std::filesystem::path recovery = RecoveryLogPath();
    DeleteRecoveryLog(recovery);
    LogMessage("Synchronizing folder " + remoteName + "...");

    TFolderRun run{store,
                   folder,
                   errors,
                   progress,
                   connection,
                   remoteName,
                   IsCalendarFolder(folder),
                   IsTaskFolder(folder),
                   OpenWastebasket(store)};
    {
        TRunGuard guard{recovery, nullptr};
        run.Run(guard);
    }
    (void)HrSetOneProp(folder, TimeProp(PR_SYNC_LAST_SYNC_TIME, FileTimeNow()));
    LogMessage("Synchronization of folder " + remoteName + " complete");
}

}  // namespace fernlink
