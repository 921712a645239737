#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fernlink/scheduler/uIMAPProgress.h"
#include "platform/mapi/session/imapi_session.h"

namespace fernlink {

class TSyncManager;

// What a request runs: SyncStore, or a stand-in given by a test.
using TSyncEngine =
    std::function<void(mapi::IMsgStore* store, mapi::IMAPIFolder* folder, TProgress* progress,
                       std::int32_t& connectStatus, std::vector<std::string>& errors)>;

// One synchronisation request and the thread that carries it out. It is created suspended;
// Start runs it (or, once Terminate was called, only reports its end). The end is reported to
// OnTerminate on the main thread, as the thread's last act; the object is freed by whoever holds
// it last, which joins the thread first.
class TSyncThread {
public:
    using TTerminateHandler = std::function<void(TSyncThread*)>;

    static std::shared_ptr<TSyncThread> Create(TSyncManager& manager,
                                               com::Ptr<mapi::IMAPISession> session,
                                               TSyncEngine engine, std::string storeEntryID,
                                               std::string folderEntryID);
    ~TSyncThread();
    TSyncThread(const TSyncThread&) = delete;
    TSyncThread& operator=(const TSyncThread&) = delete;

    const std::string StoreEntryID;
    const std::string FolderEntryID;
    TSyncManager& Manager;

    // Written by the main thread (Cancel) and the engine, read by the engine.
    std::atomic<bool> Cancelled{false};
    // The status line and progress fraction. Only the main thread reads or writes them: the sync
    // thread hands new values over inside a cross-thread call, so a painter never sees half of one.
    std::string StatusText = "Queued";
    float Fraction = 0;
    TIMAPProgress Progress{*this};
    // Filled by the engine; read by the main thread once the thread has ended.
    std::int32_t ConnectStatus = 0;
    std::vector<std::string> Errors;
    // Main thread only.
    TTerminateHandler OnTerminate;
    // Set by the manager when it starts the request: no request of its queue has just finished
    // this folder, so a last synchronisation within the engine's one-second guard came from
    // elsewhere and is moved out of the guard's reach.
    bool Fresh = false;

    // Main thread: start the suspended thread, once.
    void Start();
    // Main thread: the thread will end without doing its work when started.
    void Terminate() { terminated_ = true; }
    bool Started() const { return started_; }
    bool Terminated() const { return terminated_; }

    // The cross-thread calls behind the progress sink; each waits for the main thread.
    void SyncSetStatus(const std::string& text, float fraction);
    bool SyncPromptPassword(const std::string& caption, const std::string& prompt, bool mask,
                            std::string& text);
    int SyncShowMessageBox(const std::string& text, const std::string& caption, int style);
    com::HRESULT SyncCreateMessage(mapi::IMAPIFolder* folder, mapi::ULONG flags,
                                   com::Ptr<mapi::IMessage>& message);

private:
    TSyncThread(TSyncManager& manager, com::Ptr<mapi::IMAPISession> session, TSyncEngine engine,
                std::string storeEntryID, std::string folderEntryID);

    void Execute();
    void Run();

    com::Ptr<mapi::IMAPISession> session_;
    TSyncEngine engine_;
    std::thread thread_;
    bool started_ = false;
    std::atomic<bool> terminated_{false};
};

}  // namespace fernlink
