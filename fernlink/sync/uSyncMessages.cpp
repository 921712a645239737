#include "fernlink/sync/uSyncMessages.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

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
#include "fernlink/sync/uSyncDeletionGuard.h"
#include "fernlink/sync/uSyncFolderClass.h"
#include "fernlink/sync/uSyncHiddenMessage.h"
#include "fernlink/sync/uSyncHierarchyFolders.h"
#include "fernlink/sync/uSyncHook.h"
#include "fernlink/sync/uSyncIdentity.h"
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

// A recovery line, with the test hooks around its write.
void WriteRecoveryLine(const std::string& line, const std::filesystem::path& path) {
    ReachSyncHook(TSyncHookPoint::BeforeRecoveryLine);
    AppendRecoveryLog(line, path);
    ReachSyncHook(TSyncHookPoint::RecoveryLineWritten);
}

// The sync log of the run: kept in memory and stored through an incremental writer, so that the
// write after each item costs the same however long the log is. A write that fails leaves the
// stored log as it was and is reported: the run must then stop, since whatever it did next would
// be unknown to the log.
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
    bool Damaged() const { return writer_ && writer_->Damaged(); }

    // Stores the entries of the run.
    [[nodiscard]] bool Write() { return Store(entries_); }
    // Stores `list`, which the entries of the run are not (yet).
    [[nodiscard]] bool Store(const TSyncEntries& list) {
        return Saving(
            [&] { return writer_ ? writer_->Write(list) : WriteSyncLog(message_.get(), list); });
    }
    [[nodiscard]] bool Append(const TSyncEntry& entry) {
        entries_.push_back(entry);
        if (!writer_) return Write();
        return Saving([&] { return writer_->Append(entry); });
    }
    void Save() { (void)message_->SaveChanges(0); }

private:
    template <class Fn>
    bool Saving(Fn&& save) {
        ReachSyncHook(TSyncHookPoint::BeforeLogSave);
        if (SyncHookRefusesWrite(TSyncHookPoint::BeforeLogSave) || !save()) return false;
        ReachSyncHook(TSyncHookPoint::LogSaved);
        return true;
    }

    com::Ptr<IMessage> message_;
    std::unique_ptr<TSyncLogWriter> writer_;
    TSyncEntries entries_;
};

class TServerActions : public TDecisionActions {
public:
    TServerActions(TIMAPMailbox& mailbox, TProgress* progress)
        : mailbox_(mailbox), progress_(progress) {}
    void FlagDeleted(const std::string& uidSet) override {
        ReachSyncHook(TSyncHookPoint::BeforeFlag);
        (void)mailbox_.SetFlags(uidSet, "\\Deleted", false);
        ReachSyncHook(TSyncHookPoint::FlaggedDeleted);
    }
    bool Cancelled() override { return progress_ && progress_->IsCancelled(); }

private:
    TIMAPMailbox& mailbox_;
    TProgress* progress_;
};

// Whatever ends the run: the folder connection is closed, expunging the messages flagged
// \Deleted, and the recovery log goes unless the run could not save what it describes.
struct TRunGuard {
    std::filesystem::path recovery;
    std::unique_ptr<TIMAPMailbox> mailbox;
    bool keepRecovery = false;
    ~TRunGuard() {
        if (!keepRecovery) DeleteRecoveryLog(recovery);
        if (mailbox) {
            ReachSyncHook(TSyncHookPoint::BeforeExpunge);
            mailbox->DisconnectExpunge();
            ReachSyncHook(TSyncHookPoint::Expunged);
        }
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

    // The items waiting for upload that may be on the server already: by entry identifier (a
    // message sent from the item carries it in its TNEF part) and by the download stamp of an
    // item saved by a run that stopped before recording it. Taken ones are not uploaded.
    struct TWaiting {
        std::string StoreID;
        std::unordered_map<std::string, std::size_t> ById;
        std::unordered_map<std::uint32_t, std::size_t> ByStamp;
        std::vector<std::uint8_t> StampFlags;
        std::vector<bool> Taken;
    };
    TWaiting waiting;
    // Replacements in this run: entry identifier to the UID of the message being replaced.
    std::unordered_map<std::string, std::uint32_t> replaced;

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
        if (log.Damaged()) {
            // What the log no longer tells is paired again by the items' identity below; the
            // user should still know that the folder's state was damaged.
            const std::string text = "The synchronization log of folder " + remoteName +
                                     " was damaged; its items are paired again where they can "
                                     "be recognised.";
            LogMessage(text);
            errors.push_back(text);
        }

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
        // The count is the server's word; only what really arrives is held.
        remote.reserve(std::min<std::uint32_t>(count, 1u << 16));
        for (std::uint32_t msgno = 1; msgno <= count; ++msgno) {
            const std::uint32_t uid = mailbox.GetUID(msgno);
            if (uid == 0) {
                const std::string text = "The server announced " + std::to_string(count) +
                                         " messages in folder " + remoteName +
                                         " but gave no UID for message " + std::to_string(msgno) +
                                         "; the folder was not synchronized.";
                LogMessage(text);
                errors.push_back(text);
                return;
            }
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

        if (auto refusal = MassDeletionRefusal(FindMassDeletion(log.Entries(), local, remote))) {
            LogMessage(*refusal);
            errors.push_back(*refusal);
            return;
        }

        StartRecoveryLog(folder, guard.recovery);

        TRunNotices notices;
        TDecisionOutcome outcome;
        if (!Cancelled(progress)) {
            TServerActions actions(mailbox, progress);
            outcome =
                RunDecisionPass(log.Entries(), local, remote, rights, actions, errors, notices);
        }

        // The items to delete or move stay in the stored log until they are gone, under UID 0,
        // which no message has: a run that stops before they are gone removes them again (by
        // the item rule: unchanged ones deleted, changed ones moved) instead of taking them for
        // items deleted in Outlook and deleting their messages on the server.
        TSyncEntries pending = log.Entries();
        for (TSyncEntry entry : outcome.Discarded) {
            entry.UID = 0;
            pending.push_back(std::move(entry));
        }
        if (!log.Store(pending)) return StopForLog(guard);
        // The validity belongs to the pairs of the log only once the pass has gone over all of
        // them; an old pair stored with a new validity would match an unrelated message.
        if (outcome.Complete && !StoreValidity(validity)) return StopForLog(guard);

        if (!outcome.DeleteList.empty()) {
            LogMessage(std::to_string(outcome.DeleteList.size()) +
                       " messages to delete from Outlook");
            ReachSyncHook(TSyncHookPoint::BeforeLocalDelete);
            if (isCalendar) {
                for (const auto& id : outcome.DeleteList)
                    calendar.Delete(id);
                if (wastebasket) {
                    (void)wastebasket->DeleteMessages(ToEntryList(outcome.DeleteList), 0);
                }
            } else {
                (void)folder->DeleteMessages(ToEntryList(outcome.DeleteList), 0);
            }
            ReachSyncHook(TSyncHookPoint::LocalDeleted);
        }
        if (!outcome.MoveList.empty()) {
            LogMessage(std::to_string(outcome.MoveList.size()) +
                       " messages to move to Deleted Items");
            ReachSyncHook(TSyncHookPoint::BeforeLocalDelete);
            MoveToWastebasket(outcome.MoveList);
            ReachSyncHook(TSyncHookPoint::LocalDeleted);
        }
        if (!outcome.Discarded.empty() && !log.Write()) return StopForLog(guard);

        for (const auto& entry : outcome.Replacements)
            replaced.emplace(entry.EntryID, entry.UID);
        FindWaiting(local, remote, serverName, validity, rights.MayAdminister);
        if (!Cancelled(progress) &&
            !Download(mailbox, remote, local, rights, calendar, log, serverName, validity))
            return StopForLog(guard);
        if (!Cancelled(progress) && !Upload(mailbox, local, rights, notices, log, guard.recovery))
            return StopForLog(guard);
        log.Save();
    }

    bool StoreValidity(std::uint32_t validity) {
        ReachSyncHook(TSyncHookPoint::BeforeStoreSave);
        if (SyncHookRefusesWrite(TSyncHookPoint::BeforeStoreSave) ||
            Failed(HrSetOneProp(
                folder, LongProp(PR_SYNC_UIDVALIDITY, static_cast<std::int32_t>(validity))))) {
            return false;
        }
        ReachSyncHook(TSyncHookPoint::StoreSaved);
        return true;
    }

    // The folder's state could not be saved: nothing more is transferred in it, and the recovery
    // log stays for the next run to repair the sync log from.
    void StopForLog(TRunGuard& guard) {
        guard.keepRecovery = true;
        const std::string text = "The synchronization state of folder " + remoteName +
                                 " could not be saved; its synchronization stopped and is "
                                 "completed in the next run.";
        LogMessage(text);
        errors.push_back(text);
    }

    void FindWaiting(const TLocalEntries& local, const TRemoteEntries& remote,
                     const std::string& serverName, std::uint32_t validity, bool fullAccess) {
        waiting.Taken.assign(local.size(), false);
        waiting.StampFlags.assign(local.size(), 0);
        if (local.empty() || remote.empty()) return;
        waiting.StoreID = hierarchy::ReadBytes(folder, PR_STORE_ENTRYID).value_or("");
        std::unordered_set<std::uint32_t> unpaired;
        for (const auto& entry : remote)
            unpaired.insert(entry.UID);
        for (std::size_t i = 0; i < local.size(); ++i) {
            waiting.ById.emplace(local[i].EntryID, i);
            ULONG type = 0;
            com::Ptr<com::IUnknown> object;
            if (Failed(folder->OpenEntry(ToBinary(local[i].EntryID), nullptr, 0, type, object)))
                continue;
            auto item = object.As<IMAPIProp>();
            if (!item) continue;
            const auto stamp = ReadDownloadStamp(item.get());
            if (!stamp || stamp->Mailbox != serverName || stamp->UIDValidity != validity ||
                !unpaired.contains(stamp->UID)) {
                continue;
            }
            waiting.ByStamp.emplace(stamp->UID, i);
            PropValue sensitivity;
            if (HrGetOneProp(item.get(), PR_SENSITIVITY, sensitivity) == S_OK &&
                sensitivity.As<std::int32_t>() && *sensitivity.As<std::int32_t>() == 2) {
                waiting.StampFlags[i] =
                    fullAccess ? SYNC_PRIVATE | SYNC_PRIVATE_FULL : SYNC_PRIVATE;
            }
        }
    }

    // Records a pair found again by identity; for a replacement the old message goes now.
    bool RecordFound(TIMAPMailbox& mailbox, TRunLog& log, const TSyncEntry& pair,
                     const std::string& serverName) {
        LogMessage("Message UID " + std::to_string(pair.UID) + " of folder " + serverName +
                   " is paired again with its Outlook item");
        const auto old = replaced.find(pair.EntryID);
        if (!Record(log, pair, old == replaced.end() ? 0 : old->second)) return false;
        if (old != replaced.end()) {
            TServerActions(mailbox, progress).FlagDeleted(std::to_string(old->second));
        }
        return true;
    }

    // False when the sync log could not be saved.
    bool Download(TIMAPMailbox& mailbox, TRemoteEntries& remote, const TLocalEntries& local,
                  const TDecisionRights& rights, const TCalendarModel& calendar, TRunLog& log,
                  const std::string& serverName, std::uint32_t validity) {
        TDownloadContext context;
        context.Stamp = TDownloadStamp{serverName, validity, 0};
        bool found = false;
        if (!waiting.ById.empty()) {
            context.OwnCopy = [&](const TItemOrigin& origin,
                                  const TRemoteEntry& entry) -> std::optional<TSyncEntry> {
                if (origin.StoreID != waiting.StoreID) return std::nullopt;
                const auto it = waiting.ById.find(origin.EntryID);
                if (it == waiting.ById.end() || waiting.Taken[it->second]) return std::nullopt;
                waiting.Taken[it->second] = true;
                found = true;
                // The item as it was sent: a later change shows as one at the next run.
                TSyncEntry pair;
                pair.EntryID = origin.EntryID;
                pair.UID = entry.UID;
                pair.ModTime = origin.ModTime.value_or(FILETIME{});
                pair.Flags =
                    origin.Private && rights.MayAdminister ? SYNC_PRIVATE | SYNC_PRIVATE_FULL : 0;
                return pair;
            };
        }
        const std::size_t n = remote.size();
        LogMessage(std::to_string(n) + " messages to download");
        for (std::size_t i = 0; i < n; ++i) {
            Status(progress, Counted(IDS_DOWNLOADING, i, n),
                   static_cast<float>(i) / static_cast<float>(n));
            TRemoteEntry entry = remote[i];
            // A task that arrives is new to its owner: it stays unread.
            if (isTask) entry.Flags &= static_cast<std::uint8_t>(~REMOTE_READ);
            try {
                if (const auto stamped = waiting.ByStamp.find(entry.UID);
                    stamped != waiting.ByStamp.end() && !waiting.Taken[stamped->second]) {
                    // Saved by an earlier run that stopped before recording it.
                    const std::size_t at = stamped->second;
                    waiting.Taken[at] = true;
                    const TSyncEntry pair{local[at].EntryID, entry.UID, local[at].ModTime,
                                          waiting.StampFlags[at]};
                    if (!RecordFound(mailbox, log, pair, serverName)) return false;
                } else {
                    found = false;
                    auto synced = DownloadMessage(folder, mailbox, entry, progress,
                                                  rights.MayAdminister, &context);
                    if (synced && found) {
                        if (!RecordFound(mailbox, log, *synced, serverName)) return false;
                    } else if (synced) {
                        if (isCalendar && !synced->EntryID.empty())
                            RefreshBusyStatus(*synced, calendar);
                        if (!log.Append(*synced)) return false;
                    } else if (!mailbox.Ping()) {
                        if (progress) progress->SetCancelled(true);
                    }
                }
            } catch (...) {
                LogMessage("Exception caught downloading message from server");
            }
            if (Cancelled(progress)) {
                (void)win::MessageBeep(win::MB_OK);
                break;
            }
        }
        return true;
    }

    void RefreshBusyStatus(TSyncEntry& entry, const TCalendarModel& calendar) {
        try {
            calendar.RefreshBusyStatus(entry.EntryID);
            if (const auto time = ItemModTime(folder, entry.EntryID)) entry.ModTime = *time;
        } catch (...) {
            // The item stays as downloaded; its busy blocks show at the next change.
        }
    }

    // False when the sync log could not be saved.
    bool Upload(TIMAPMailbox& mailbox, TLocalEntries& local, const TDecisionRights& rights,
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
                ReachSyncHook(TSyncHookPoint::BeforeLocalDelete);
                MoveToWastebasket(ids);
                ReachSyncHook(TSyncHookPoint::LocalDeleted);
            }
            return true;
        }
        const std::size_t n = local.size();
        LogMessage(std::to_string(n) + " messages to upload");
        for (std::size_t i = 0; i < n; ++i) {
            Status(progress, Counted(IDS_UPLOADING, i, n),
                   static_cast<float>(i) / static_cast<float>(n));
            if (i < waiting.Taken.size() && waiting.Taken[i]) continue;  // on the server already
            try {
                auto synced = UploadMessage(folder, mailbox, local[i], progress,
                                            rights.MayAdminister, errors, notices.UploadError);
                if (!synced && !mailbox.Ping()) {
                    // Without the connection every further item would fail the same way; what
                    // was sent without an answer is paired by its identity next run.
                    if (progress) progress->SetCancelled(true);
                } else if (synced) {
                    WriteRecoveryLine(FormatUploadLine(synced->EntryID, synced->UID), recovery);
                    ReachSyncHook(TSyncHookPoint::Appended);
                    const auto old = replaced.find(synced->EntryID);
                    if (!Record(log, *synced, old == replaced.end() ? 0 : old->second))
                        return false;
                    if (old != replaced.end()) {
                        // The new message is on the server and the log knows it: the old one
                        // may go now. Its pair stays without item until the next run.
                        TServerActions(mailbox, progress).FlagDeleted(std::to_string(old->second));
                    }
                }
            } catch (...) {
                LogMessage("Exception caught uploading message to server");
            }
            if (Cancelled(progress)) {
                (void)win::MessageBeep(win::MB_OK);
                break;
            }
        }
        return true;
    }

    // Adds an uploaded pair to the log; for a replacement (`oldUID` not 0) the old pair loses its
    // item in the same write.
    static bool Record(TRunLog& log, const TSyncEntry& synced, std::uint32_t oldUID) {
        if (oldUID == 0) return log.Append(synced);
        for (auto& entry : log.Entries()) {
            if (entry.EntryID == synced.EntryID && entry.UID == oldUID) entry.EntryID.clear();
        }
        log.Entries().push_back(synced);
        return log.Write();
    }
};

}  // namespace

void SyncFolderMessages(IMsgStore* store, IMAPIFolder* folder, std::vector<std::string>& errors,
                        TProgress* progress, const TIMAPMailbox& connection,
                        const std::string& remoteName) {
    if (IsIPMSubtree(folder, store)) return;
    const std::filesystem::path recovery = RecoveryLogPath();
    // What an earlier run of this store could not save is put right first; a log that cannot
    // be replayed now must not be overwritten by this run's.
    if (!RecoverInterruptedRun(store, recovery)) {
        errors.push_back("The synchronization state of folder " + remoteName +
                         " could not be saved; its synchronization stopped and is completed in "
                         "the next run.");
        return;
    }
    LogMessage("Synchronizing folder " + remoteName + "...");

    TFolderRun run{store,
                   folder,
                   errors,
                   progress,
                   connection,
                   remoteName,
                   IsCalendarFolder(folder),
                   IsTaskFolder(folder),
                   OpenWastebasket(store),
                   {},
                   {}};
    {
        TRunGuard guard{recovery, nullptr, false};
        run.Run(guard);
    }
    (void)HrSetOneProp(folder, TimeProp(PR_SYNC_LAST_SYNC_TIME, FileTimeNow()));
    LogMessage("Synchronization of folder " + remoteName + " complete");
}

}  // namespace fernlink
