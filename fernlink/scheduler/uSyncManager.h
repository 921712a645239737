#pragma once

#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fernlink/scheduler/uSyncThread.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imsg_store.h"
#include "platform/mapi/session/imapi_session.h"
#include "platform/win/window_types.h"

class QWidget;

namespace fernlink {

class TwndSyncManager;
class TSynchronizeHook;

// A folder synchronised every so many minutes; NextRun is a local date-time in days.
struct TTimedSyncEntry {
    std::string StoreEntryID;
    std::string FolderEntryID;
    std::int32_t Minutes = 0;
    double NextRun = 0;
};

// What a manager does besides running the requests it is given. The plug-in wants all of it; a
// program that only runs a list of requests turns the passes and the timer off.
struct TSyncManagerOptions {
    // Queue the folders marked for start-up and exit when made and when freed.
    bool StartupAndExitPasses = true;
    // Queue the folders whose timed entry is due, every 10 seconds.
    bool TimedSyncs = true;
};

// Turns synchronisation requests into work on a background thread, one request at a time, and
// owns the sync manager window with its tray icon. One exists per session; every public operation
// runs on the main thread.
class TSyncManager {
public:
    // Start-up: the window, the replay of a surviving recovery log, the timer, then the start-up
    // folders and the timed entries of every GroupWare store. `engine` replaces SyncStore (tests).
    explicit TSyncManager(com::Ptr<mapi::IMAPISession> session, TSyncEngine engine = {},
                          TSyncManagerOptions options = {});
    // Shut-down: waiting requests are dropped, the running one finishes, then the start-up
    // folders run once more (unless an update is being installed).
    ~TSyncManager();
    TSyncManager(const TSyncManager&) = delete;
    TSyncManager& operator=(const TSyncManager&) = delete;

    // Adds a request (urgent: right behind the running one). Nothing while an update installs.
    void QueueFolderSync(mapi::IMsgStore* store, mapi::IMAPIFolder* folder, bool urgent);
    bool IsFolderQueued(mapi::IMsgStore* store, mapi::IMAPIFolder* folder);
    void ShowWindow();
    void HideWindow();
    win::HWND GetWindowHandle() const;
    std::optional<TTimedSyncEntry> FindTimedSync(mapi::IMsgStore* store, mapi::IMAPIFolder* folder);
    void SetTimedSync(mapi::IMsgStore* store, mapi::IMAPIFolder* folder, std::int32_t minutes,
                      bool enabled);

    // The timer's work: queues the folders whose timed entry is due.
    void TimedSyncTick();
    // Cancel of the window: every selected request is cancelled; one that has not started ends
    // at once without work.
    void CancelRequests(const std::vector<TSyncThread*>& threads);

    TwndSyncManager& Window() const { return *window_; }
    std::recursive_mutex& Lock() { return lock_; }
    // Marks the window for repainting (from a cross-thread call).
    void MarkRepaint();
    // The requests in queue order; the first one runs.
    std::vector<TSyncThread*> Queue() const;
    const std::vector<TTimedSyncEntry>& TimedList() const { return timed_; }
    bool Unreachable() const { return unreachable_; }

    // Runs the main thread's messages until the queue is empty (for a program whose main thread
    // has nothing else to do).
    void WaitForQueue();

    // The clock NextRun is computed with (local days); tests replace it.
    std::function<double()> Now;
    // Told on the main thread when a request that was started has ended, before its row goes; it
    // may cancel other requests.
    std::function<void(TSyncThread& thread)> OnRequestEnded;

private:
    void OnThreadTerminate(TSyncThread* thread);
    void OnSuspendedThreadTerminate(TSyncThread* thread);
    // Steps shared by both handlers; the queue position, or -1 when the thread is not queued.
    int Position(TSyncThread* thread) const;
    void MoveNextRun(TSyncThread* thread);
    void RemoveRequest(int position);
    void StartThread(TSyncThread* thread);
    void WakeMainThread();

    void QueueStartupSyncs(mapi::IMsgStore* store);
    void QueueStartupSyncs();
    void QueueStartupFolders(mapi::IMsgStore* store, const std::string& folderEntryID);
    void LoadTimedSyncs(mapi::IMsgStore* store);
    void SaveTimedSyncs(mapi::IMsgStore* store);
    void SaveTimedSyncs();
    // Every GroupWare store of the session, opened for writing.
    std::vector<com::Ptr<mapi::IMsgStore>> GroupWareStores();
    std::optional<std::size_t> FindTimedSyncIndex(const std::string& storeEntryID,
                                                  const std::string& folderEntryID);
    bool SameEntry(const std::string& a, const std::string& b);
    // Gets and dispatches main-thread messages until the queue is empty.
    void PumpUntilIdle();

    TSyncManagerOptions options_;
    // When each folder's last request ended, to tell requests queued together from fresh ones.
    std::map<std::string, std::chrono::steady_clock::time_point> lastEnded_;
    std::recursive_mutex lock_;
    std::unique_ptr<TSynchronizeHook> ownHook_;
    com::Ptr<mapi::IMAPISession> session_;
    TSyncEngine engine_;
    std::unique_ptr<TwndSyncManager> window_;
    std::vector<std::shared_ptr<TSyncThread>> queue_;
    // Requests that have ended, kept until their threads have finished (the last one may still
    // be returning from its end report).
    std::vector<std::shared_ptr<TSyncThread>> ended_;
    std::vector<TTimedSyncEntry> timed_;
    std::unique_ptr<QTimer> timer_;
    bool unreachable_ = false;
    std::string lastErrorText_;
};

}  // namespace fernlink
