/*
 * Runs folder synchronisation requests one at a time from a queue of sync threads. Only the front
 * thread runs; the others wait until OnThreadTerminate removes the finished front (reporting its
 * errors in a tray balloon) and starts the next one. Startup/exit passes walk every GroupWare
 * store's folder tree, and timed entries loaded per store are checked every ten seconds by a
 * timer. Each queued request also has a row in the window at the same position. lock_ guards the
 * queue and the timed list and is taken again by nested calls on the same thread, so it must allow
 * re-entry.
 */
#include "fernlink/scheduler/uSyncManager.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <ctime>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/imap/uIMAPUpdateCheck.h"
#include "fernlink/resources/uResourceStrings.h"
#include "fernlink/scheduler/fSyncManager.h"
#include "fernlink/scheduler/uSynchronize.h"
#include "fernlink/store/uUtilsDateTime.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/sync/uRecoveryLog.h"
#include "fernlink/sync/uSyncStore.h"
#include "fernlink/sync/uSyncTimedList.h"
#include "fernlink/sync/uSyncWhen.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/win/message_beep.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"

namespace fernlink {

using namespace mapi;
using com::Failed;

namespace {

// The only signal for exceptions swallowed by the catch blocks below and for a failed write of a
// timed list.
void Beep() {
    win::MessageBeep(0xFFFFFFFF);
}

// A view over the bytes of an entry ID held in a string, with no copy; it stays valid only while
// that string is unchanged.
EntryIdRef RefOf(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// The object's PR_ENTRYID; false when it cannot be read.
bool ReadEntryID(IMAPIProp* object, std::string& id) {
    PropValue value;
    if (!object || HrGetOneProp(object, PR_ENTRYID, value) != S_OK) return false;
    const Binary* bytes = value.As<Binary>();
    if (!bytes) return false;
    // The bytes are copied so the ID outlives the property value.
    id.assign(bytes->begin(), bytes->end());
    return true;
}

// Local wall-clock time as a date-time value: the UTC time point in milliseconds, shifted by the
// zone's offset in seconds (e.g. 3600 one hour east of UTC). It is the default for Now, which
// every NextRun is compared against.
double LocalNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t stamp = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&stamp, &local);
    return TimePointToDateTime(time_point_cast<milliseconds>(now) + seconds(local.tm_gmtoff)).Value;
}

// The view's length is passed explicitly, so the resource text needs no terminator.
QString Res(int id) {
    const std::string_view text = LoadResString(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TSyncManager::TSyncManager(com::Ptr<IMAPISession> session, TSyncEngine engine,
                           TSyncManagerOptions options)
    : Now(LocalNow), options_(options), session_(std::move(session)), engine_(std::move(engine)) {
    // A null engine falls back to SyncStore, so no thread created later gets an empty engine.
    if (!engine_) engine_ = SyncStore;
    // 1. The calls of the sync thread need a main thread that runs them.
    if (!IsMainThread()) ownHook_ = std::make_unique<TSynchronizeHook>();

    // 2. The window and its captions.
    window_ = std::make_unique<TwndSyncManager>(*this);
    window_->setWindowTitle(Res(IDS_SYNC_MANAGER));
    window_->btnCancel->setText(Res(IDS_CANCEL));
    window_->bntHide->setText(Res(IDS_HIDE));
    window_->lvList->setHeaderLabels(
        {Res(IDS_COLUMN_FOLDER), Res(IDS_COLUMN_PROGRESS), Res(IDS_COLUMN_STATUS)});
    window_->mnuShowSyncMan->setText(Res(IDS_SHOW_SYNC_MANAGER));
    window_->mnuAbout->setText(Res(IDS_ABOUT_GROUPWARE));
    // The wake-up posts to this window's handle, so it is registered only once the window exists
    // and is cleared in the destructor before the window is freed.
    SetWakeMainThread([this] { WakeMainThread(); });
    // The plug-in update runs inside the sync thread's connect; its boxes and the host's quit
    // belong to this thread.
    SetUpdateMainThread({[](const std::function<void()>& call) { Synchronize(call); },
                         [](std::function<void()> call) {
                             // The first callback runs its call on the main thread through
                             // Synchronize; this one only posts it to the application's queue and
                             // returns at once.
                             QMetaObject::invokeMethod(QCoreApplication::instance(),
                                                       std::move(call), Qt::QueuedConnection);
                         }});

    // 3. What an interrupted run left behind is put right before any request runs.
    ProcessRecoveryLog(session_.get());

    // 5. The timer.
    timer_ = std::make_unique<QTimer>();
    // Ten seconds between checks, so a timed entry is queued at most about ten seconds after its
    // NextRun has passed.
    timer_->setInterval(10'000);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { TimedSyncTick(); });
    // With TimedSyncs off the timer never starts, but the entries are still loaded below, so they
    // can be looked up, changed and saved.
    if (options_.TimedSyncs) timer_->start();

    // 6. The start-up folders and the timed entries of every GroupWare store.
    for (const auto& store : GroupWareStores()) {
        if (options_.StartupAndExitPasses) QueueStartupSyncs(store.get());
        LoadTimedSyncs(store.get());
    }
}

TSyncManager::~TSyncManager() {
    LogMessage("TSyncManager Destroy");
    try {
        // Stopped first, so no timed request joins the queue while it is being emptied.
        timer_->stop();
        if (!queue_.empty()) {
            {
                std::lock_guard lock(lock_);
                // Index 0 is the running request and is left to finish. Each waiting one is marked
                // terminated and then started, so its OnSuspendedThreadTerminate handler can
                // remove it.
                for (std::size_t i = 1; i < queue_.size(); ++i) {
                    queue_[i]->Terminate();
                    queue_[i]->Start();
                }
            }
            // Runs after the lock's scope has closed, so the end handlers can take the lock while
            // the queue drains.
            PumpUntilIdle();
        }
        // The exit pass queues the startup/exit folders again and waits for them; during an update
        // install it is skipped.
        if (!UpdateInstalling() && options_.StartupAndExitPasses) {
            QueueStartupSyncs();
            PumpUntilIdle();
        }
        window_->hide();
        // Both callbacks are cleared before the window is freed, since the wake-up posts to the
        // window's handle.
        SetWakeMainThread({});
        SetUpdateMainThread({});
        timer_.reset();
        // ended_ holds the last finished thread, which is joined as it is freed; this happens
        // before the window and queue go.
        ended_.clear();
        window_.reset();
        queue_.clear();
        timed_.clear();
    } catch (...) {
        Beep();
    }
    // The own hook goes last, after every call into the main thread has finished.
    ownHook_.reset();
}

void TSyncManager::WakeMainThread() {
    // Called from the sync thread while the window exists (it is freed only once the queue is
    // empty): a message for the main thread's hook to find, and a nudge for the toolkit's loop
    // to take the window system's messages.
    win::PostMessage(window_->Handle(), win::WM_NULL, 0, 0);
    // The queued lambda runs on the toolkit's loop and drains the pending window-system messages
    // there.
    QMetaObject::invokeMethod(
        window_.get(), [] { win::ProcessPendingMessages(); }, Qt::QueuedConnection);
}

// Blocks until every request has ended. Each round waits up to 200 ms for a window-system message
// and then lets the toolkit process its events, so cross-thread calls and repaints keep going.
void TSyncManager::WaitForQueue() {
    while (!queue_.empty()) {
        win::MSG msg;
        if (win::GetMessage(msg, std::chrono::milliseconds(200))) win::DispatchMessage(msg);
        // The toolkit's share: the nudges of the wake-up handler, repaints.
        QCoreApplication::processEvents();
    }
}

// Like WaitForQueue, but it dispatches only window-system messages; the destructor uses it.
void TSyncManager::PumpUntilIdle() {
    while (!queue_.empty()) {
        win::MSG msg;
        if (win::GetMessage(msg, std::chrono::milliseconds(200))) win::DispatchMessage(msg);
    }
}

// Opens every store in the session's stores table and keeps those IsGroupWareStore accepts. Rows
// without a binary entry ID, or whose store fails to open, are skipped; an unreadable table gives
// an empty list.
std::vector<com::Ptr<IMsgStore>> TSyncManager::GroupWareStores() {
    std::vector<com::Ptr<IMsgStore>> stores;
    com::Ptr<IMAPITable> table;
    if (Failed(session_->GetMsgStoresTable(0, table)) || !table) return stores;
    const PropTagArray columns{PR_ENTRYID};
    RowSet rows;
    if (Failed(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows))) return stores;
    for (const auto& row : rows) {
        const PropValue* id = FindProp(row, PR_ENTRYID);
        if (!id || !id->As<Binary>()) continue;
        const Binary& bytes = *id->As<Binary>();
        com::Ptr<IMsgStore> store;
        if (Failed(session_->OpenMsgStore(0, {bytes.data(), bytes.size()}, nullptr,
                                          MAPI_BEST_ACCESS, store)) ||
            !store)
            continue;
        if (IsGroupWareStore(store.get())) stores.push_back(store);
    }
    return stores;
}

void TSyncManager::QueueStartupSyncs(IMsgStore* store) {
    try {
        std::lock_guard lock(lock_);
        PropValue subtree;
        // A store without an IPM subtree queues nothing.
        if (HrGetOneProp(store, PR_IPM_SUBTREE_ENTRYID, subtree) != S_OK || !subtree.As<Binary>())
            return;
        const Binary& bytes = *subtree.As<Binary>();
        QueueStartupFolders(store, std::string(bytes.begin(), bytes.end()));
    } catch (...) {
        Beep();
    }
}

void TSyncManager::QueueStartupSyncs() {
    try {
        std::lock_guard lock(lock_);
        // Each GroupWare store in turn; the destructor's exit pass uses this.
        for (const auto& store : GroupWareStores())
            QueueStartupSyncs(store.get());
    } catch (...) {
        Beep();
    }
}

// Recursive walk of the folder tree. A folder is queued when its sync flags include
// SYNC_ON_STARTUP_EXIT, and then each child from its hierarchy table is visited the same way, so a
// parent is queued before its children. An entry that fails to open or is not a folder ends that
// branch.
void TSyncManager::QueueStartupFolders(IMsgStore* store, const std::string& folderEntryID) {
    ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    if (Failed(store->OpenEntry(RefOf(folderEntryID), nullptr, MAPI_BEST_ACCESS, type, object)) ||
        type != MAPI_FOLDER)
        return;
    com::Ptr<IMAPIFolder> folder = com::QueryInterface<IMAPIFolder>(object);
    if (!folder) return;
    if (GetFolderSyncFlags(folder.get(), store) & SYNC_ON_STARTUP_EXIT)
        QueueFolderSync(store, folder.get(), false);
    com::Ptr<IMAPITable> table;
    if (Failed(folder->GetHierarchyTable(0, table)) || !table) return;
    const PropTagArray columns{PR_ENTRYID};
    RowSet rows;
    if (Failed(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows))) return;
    for (const auto& row : rows) {
        const PropValue* id = FindProp(row, PR_ENTRYID);
        if (!id || !id->As<Binary>()) continue;
        const Binary& bytes = *id->As<Binary>();
        QueueStartupFolders(store, std::string(bytes.begin(), bytes.end()));
    }
}

void TSyncManager::QueueFolderSync(IMsgStore* store, IMAPIFolder* folder, bool urgent) {
    // During an update install no request is queued at all; this also covers timed and startup
    // requests.
    if (UpdateInstalling()) return;
    try {
        std::lock_guard lock(lock_);
        std::string storeID, folderID;
        if (!ReadEntryID(store, storeID) || !ReadEntryID(folder, folderID)) return;
        if (window_->isVisible()) window_->raise();

        auto thread = TSyncThread::Create(*this, session_, engine_, storeID, folderID);
        // Until the thread reaches the front, its end is handled as a suspended request's;
        // StartThread replaces this handler.
        thread->OnTerminate = [this](TSyncThread* t) { OnSuspendedThreadTerminate(t); };

        // An urgent request goes right behind the running one. For example, with three queued it
        // lands at 1, and the old 1 and 2 move to 2 and 3. With an empty queue, or when not
        // urgent, it goes to the end.
        const std::size_t position = urgent && !queue_.empty() ? 1 : queue_.size();
        queue_.insert(queue_.begin() + static_cast<std::ptrdiff_t>(position), thread);
        PropValue name;
        // Without a display name the row gets an empty caption and no thread.
        if (HrGetOneProp(folder, PR_DISPLAY_NAME, name) == S_OK && name.As<std::string>())
            window_->InsertRow(static_cast<int>(position),
                               QString::fromStdString(*name.As<std::string>()), thread.get());
        else
            window_->InsertRow(static_cast<int>(position), QString(), nullptr);
        LogMessage("Queued sync of folder " +
                   window_->RowCaption(static_cast<int>(position)).toStdString() +
                   (urgent ? " (urgent)" : ""));

        // Only a request that finds the queue empty starts here; every later one is started by
        // OnThreadTerminate when the request before it ends.
        if (queue_.size() == 1) StartThread(thread.get());
        window_->UpdateButtons();
    } catch (...) {
        Beep();
    }
}

void TSyncManager::StartThread(TSyncThread* thread) {
    thread->OnTerminate = [this](TSyncThread* t) { OnThreadTerminate(t); };
    // The engine skips a folder synchronised within the last second, so that requests for it
    // queued together run once. A request whose folder no request of this queue has just
    // finished is not one of those, whoever synchronised the folder a moment ago.
    const auto ended = lastEnded_.find(thread->FolderEntryID);
    // For example, if this queue finished a request for the same folder 0.4 s ago, the new one is
    // not fresh; if it finished 2 s ago, or never, it is.
    thread->Fresh = ended == lastEnded_.end() ||
                    std::chrono::steady_clock::now() - ended->second > std::chrono::seconds(1);
    thread->Start();
}

bool TSyncManager::IsFolderQueued(IMsgStore* store, IMAPIFolder* folder) {
    try {
        std::lock_guard lock(lock_);
        std::string folderID;
        if (!ReadEntryID(folder, folderID)) return false;
        for (const auto& thread : queue_) {
            ULONG same = 0;
            // Compared by the store rather than byte by byte; a failed comparison counts as not
            // the same.
            if (!Failed(store->CompareEntryIDs(RefOf(folderID), RefOf(thread->FolderEntryID), 0,
                                               same)) &&
                same)
                return true;
        }
    } catch (...) {
        Beep();
    }
    return false;
}

void TSyncManager::ShowWindow() {
    std::lock_guard lock(lock_);
    if (!window_->isVisible()) window_->show();
    window_->raise();
    window_->activateWindow();
}

void TSyncManager::HideWindow() {
    std::lock_guard lock(lock_);
    if (window_->isVisible()) window_->hide();
}

win::HWND TSyncManager::GetWindowHandle() const {
    return window_->Handle();
}

void TSyncManager::MarkRepaint() {
    std::lock_guard lock(lock_);
    window_->MarkRepaint();
}

// Raw pointers in queue order; the queue keeps ownership.
std::vector<TSyncThread*> TSyncManager::Queue() const {
    std::vector<TSyncThread*> threads;
    for (const auto& thread : queue_)
        threads.push_back(thread.get());
    return threads;
}

// -1 once the thread has left the queue, which makes the end handlers ignore a report for it.
int TSyncManager::Position(TSyncThread* thread) const {
    for (std::size_t i = 0; i < queue_.size(); ++i)
        if (queue_[i].get() == thread) return static_cast<int>(i);
    return -1;
}

// Restarts the interval from the request's end, converting minutes to days: a 30-minute entry gets
// Now() plus about 0.0208. Folders without a timed entry are left alone.
void TSyncManager::MoveNextRun(TSyncThread* thread) {
    if (auto index = FindTimedSyncIndex(thread->StoreEntryID, thread->FolderEntryID))
        timed_[*index].NextRun = Now() + timed_[*index].Minutes / 60.0 / 24.0;
}

void TSyncManager::RemoveRequest(int position) {
    window_->DeleteRow(position);
    // Requests that ended before this one are past their end report by now: their threads are
    // joined as they are freed. This one is still inside its report and waits its turn.
    ended_.clear();
    // The thread is kept alive after erase because it is still inside its end report here.
    ended_.push_back(queue_[static_cast<std::size_t>(position)]);
    queue_.erase(queue_.begin() + position);
}

void TSyncManager::OnThreadTerminate(TSyncThread* thread) {
    try {
        std::lock_guard lock(lock_);
        const int position = Position(thread);
        if (position < 0) return;
        MoveNextRun(thread);
        // Only a request that really ran (started and not terminated) stamps its end for
        // StartThread's freshness check.
        if (thread->Started() && !thread->Terminated())
            lastEnded_[thread->FolderEntryID] = std::chrono::steady_clock::now();
        if (OnRequestEnded && !thread->Terminated()) OnRequestEnded(*thread);

        const bool wasUnreachable = unreachable_;
        // A successful connect clears the unreachable state and the remembered error text.
        if (thread->ConnectStatus == CONNECT_TRIED) {
            unreachable_ = false;
            lastErrorText_.clear();
        }
        if (!thread->Cancelled && !thread->Errors.empty()) {
            std::string text;
            for (const auto& line : thread->Errors)
                text += line + "\r\n";
            // While unreachable, an identical error text shows no balloon. A different text clears
            // the state and is shown. An unreachable connect then sets the state again, so
            // repeated "unreachable" failures give one balloon until the text changes or a connect
            // succeeds.
            if (unreachable_ && text != lastErrorText_) unreachable_ = false;
            if (!unreachable_) {
                const QString message = Res(IDS_SYNC_ERRORS_IN) + "\"" +
                                        window_->RowCaption(position) + "\":\r\n" +
                                        QString::fromStdString(text);
                window_->TrayIcon().ShowBalloonHint(Res(IDS_SYNC_MANAGER), message,
                                                    TBalloonHintIcon::bitError, 10);
                if (thread->ConnectStatus == CONNECT_UNREACHABLE) unreachable_ = true;
            }
            lastErrorText_ = text;
        }
        // The tray icon switches image sets only when the state actually changes.
        if (unreachable_ != wasUnreachable) window_->SetErrorLook(unreachable_);

        RemoveRequest(position);
        // The new front is started with the running request's end handler.
        if (!queue_.empty()) StartThread(queue_.front().get());
        window_->UpdateButtons();
    } catch (...) {
        LogMessage("Exception in TSyncManager.OnThreadTerminate");
        Beep();
    }
}

// End of a request that never reached the front: it is removed without an error report or an end
// stamp, but its timed interval still restarts.
void TSyncManager::OnSuspendedThreadTerminate(TSyncThread* thread) {
    try {
        std::lock_guard lock(lock_);
        const int position = Position(thread);
        if (position < 0) return;
        MoveNextRun(thread);
        RemoveRequest(position);
        window_->UpdateButtons();
    } catch (...) {
        LogMessage("Exception in TSyncManager.OnSuspendedThreadTerminate");
        Beep();
    }
}

void TSyncManager::CancelRequests(const std::vector<TSyncThread*>& threads) {
    std::lock_guard lock(lock_);
    for (TSyncThread* thread : threads) {
        // Threads that have already left the queue are skipped.
        if (Position(thread) < 0) continue;
        thread->Cancelled = true;
        // A running thread is left to see Cancelled itself. One not yet started is marked
        // terminated and started, so its end handler removes it.
        if (!thread->Started()) {
            thread->Terminate();
            thread->Start();
        }
    }
}

void TSyncManager::TimedSyncTick() {
    try {
        std::lock_guard lock(lock_);
        // Queueing may not change the list, but the copy keeps the loop safe if it did.
        const std::vector<TTimedSyncEntry> entries = timed_;
        const double now = Now();
        for (const auto& entry : entries) {
            // An entry falls due once now has passed NextRun. NextRun moves only when a request
            // ends, so a due folder that is already queued is skipped by IsFolderQueued rather
            // than queued again on every tick.
            if (!(now > entry.NextRun)) continue;
            com::Ptr<IMsgStore> store;
            if (Failed(session_->OpenMsgStore(0, RefOf(entry.StoreEntryID), nullptr,
                                              MAPI_BEST_ACCESS, store)) ||
                !store)
                continue;
            ULONG type = 0;
            com::Ptr<com::IUnknown> object;
            if (Failed(store->OpenEntry(RefOf(entry.FolderEntryID), nullptr, MAPI_BEST_ACCESS, type,
                                        object)))
                continue;
            com::Ptr<IMAPIFolder> folder = com::QueryInterface<IMAPIFolder>(object);
            if (folder && !IsFolderQueued(store.get(), folder.get()))
                QueueFolderSync(store.get(), folder.get(), false);
        }
    } catch (...) {
        Beep();
    }
}

// Entry IDs compared through the session; a failed call counts as different.
bool TSyncManager::SameEntry(const std::string& a, const std::string& b) {
    ULONG same = 0;
    return !Failed(session_->CompareEntryIDs(RefOf(a), RefOf(b), 0, same)) && same;
}

// Linear search matching both store and folder. The index stays valid only while timed_ is
// unchanged.
std::optional<std::size_t> TSyncManager::FindTimedSyncIndex(const std::string& storeEntryID,
                                                            const std::string& folderEntryID) {
    std::lock_guard lock(lock_);
    for (std::size_t i = 0; i < timed_.size(); ++i) {
        if (SameEntry(timed_[i].StoreEntryID, storeEntryID) &&
            SameEntry(timed_[i].FolderEntryID, folderEntryID))
            return i;
    }
    return std::nullopt;
}

std::optional<TTimedSyncEntry> TSyncManager::FindTimedSync(IMsgStore* store, IMAPIFolder* folder) {
    try {
        std::lock_guard lock(lock_);
        std::string storeID, folderID;
        if (!ReadEntryID(store, storeID) || !ReadEntryID(folder, folderID)) return std::nullopt;
        if (auto index = FindTimedSyncIndex(storeID, folderID)) return timed_[*index];
    } catch (...) {
        Beep();
    }
    return std::nullopt;
}

void TSyncManager::SetTimedSync(IMsgStore* store, IMAPIFolder* folder, std::int32_t minutes,
                                bool enabled) {
    try {
        std::lock_guard lock(lock_);
        std::string storeID, folderID;
        if (!ReadEntryID(store, storeID) || !ReadEntryID(folder, folderID)) return;
        const auto index = FindTimedSyncIndex(storeID, folderID);
        // A new enabled entry first falls due one interval from now.
        if (!index && enabled) {
            timed_.push_back({storeID, folderID, minutes, Now() + minutes / 60.0 / 24.0});
        } else if (index && !enabled) {
            timed_.erase(timed_.begin() + static_cast<std::ptrdiff_t>(*index));
        } else if (index && enabled && timed_[*index].Minutes != minutes) {
            timed_[*index].Minutes = minutes;
            timed_[*index].NextRun = Now() + minutes / 60.0 / 24.0;
        } else {
            return;
        }
        // Rewrites the lists of every GroupWare store, not only this one's.
        SaveTimedSyncs();
    } catch (...) {
        Beep();
    }
}

void TSyncManager::LoadTimedSyncs(IMsgStore* store) {
    try {
        std::lock_guard lock(lock_);
        std::string storeID;
        if (!ReadEntryID(store, storeID)) return;
        // Each stored entry starts its first countdown at load time: a 60-minute entry loaded at
        // start-up first falls due an hour later.
        for (const TTimedSyncRecord& record : ReadTimedSyncList(store, nullptr))
            timed_.push_back({storeID, record.FolderEntryID, record.Minutes,
                              Now() + record.Minutes / 60.0 / 24.0});
    } catch (...) {
        Beep();
    }
}

void TSyncManager::SaveTimedSyncs(IMsgStore* store) {
    try {
        std::lock_guard lock(lock_);
        std::string storeID;
        if (!ReadEntryID(store, storeID)) return;
        TTimedSyncRecords records;
        // Only this store's entries are written; entries of other stores are left for their own
        // store's save.
        for (const auto& entry : timed_)
            if (SameEntry(entry.StoreEntryID, storeID))
                records.push_back({entry.FolderEntryID, entry.Minutes});
        if (!WriteTimedSyncList(store, records, nullptr)) Beep();
    } catch (...) {
        Beep();
    }
}

void TSyncManager::SaveTimedSyncs() {
    // A store with no entries gets an empty list written.
    for (const auto& store : GroupWareStores())
        SaveTimedSyncs(store.get());
}

}  // namespace fernlink
