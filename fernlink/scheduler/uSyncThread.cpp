/*
 * Carries out one synchronisation request on its own std::thread. Start launches Run, which does
 * the work in Execute unless the request was terminated first, then releases the session and
 * reports the end to OnTerminate through Synchronize, so the handler runs on the main thread.
 * Execute initialises MAPI for the thread, opens the store and folder from the saved entry IDs and
 * hands both to the engine. The Sync* methods are how the thread touches the window or creates a
 * message: each wraps its work in Synchronize and blocks until the main thread has run it.
 */
#include "fernlink/scheduler/uSyncThread.h"

#include <exception>

#include "fernlink/imap/uIMAPUpdateCheck.h"
#include "fernlink/scheduler/fSyncManager.h"
#include "fernlink/scheduler/uSyncManager.h"
#include "fernlink/scheduler/uSynchronize.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "fernlink/ui/uPromptForText.h"
#include "platform/mapi/filetime.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/session/mapi_init.h"
#include "platform/win/message_box.h"

namespace fernlink {

using namespace mapi;

namespace {

EntryIdRef RefOf(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Moves a last synchronisation of the last two seconds to two seconds ago.
void LeaveTheQueueGuard(IMAPIFolder* folder) {
    // FILETIME counts 100-nanosecond ticks, so ten million ticks make one second.
    constexpr std::uint64_t kTwoSeconds = 2 * 10'000'000ULL;
    PropValue last;
    if (HrGetOneProp(folder, PR_SYNC_LAST_SYNC_TIME, last) != com::S_OK || !last.As<FILETIME>())
        return;
    const std::uint64_t now = FileTimeNow().Ticks();
    const std::uint64_t then = last.As<FILETIME>()->Ticks();
    // Only a time within two seconds on either side of now is moved. For example, a last sync 0.5
    // s ago or 1 s in the future is rewritten to now minus 2 s, while one 3 s ago is left alone.
    if (then + kTwoSeconds < now || then > now + kTwoSeconds) return;
    (void)HrSetOneProp(folder,
                       TimeProp(PR_SYNC_LAST_SYNC_TIME, FILETIME::FromTicks(now - kTwoSeconds)));
}

}  // namespace

// std::make_shared cannot reach the private constructor, so the object is built with new and
// wrapped directly.
std::shared_ptr<TSyncThread> TSyncThread::Create(TSyncManager& manager,
                                                 com::Ptr<IMAPISession> session, TSyncEngine engine,
                                                 std::string storeEntryID,
                                                 std::string folderEntryID) {
    return std::shared_ptr<TSyncThread>(new TSyncThread(manager, std::move(session),
                                                        std::move(engine), std::move(storeEntryID),
                                                        std::move(folderEntryID)));
}

TSyncThread::TSyncThread(TSyncManager& manager, com::Ptr<IMAPISession> session, TSyncEngine engine,
                         std::string storeEntryID, std::string folderEntryID)
    : StoreEntryID(std::move(storeEntryID)),
      FolderEntryID(std::move(folderEntryID)),
      Manager(manager),
      session_(std::move(session)),
      engine_(std::move(engine)) {}

// Joining here means Run, which uses this object's members up to its last step, has returned
// before they are destroyed.
TSyncThread::~TSyncThread() {
    if (thread_.joinable()) thread_.join();
}

// Without this guard a second call would assign to a joinable std::thread, which terminates the
// program.
void TSyncThread::Start() {
    if (started_) return;
    started_ = true;
    thread_ = std::thread([this] { Run(); });
}

// A request terminated before Start skips Execute but still reports its end, just as one that ran.
void TSyncThread::Run() {
    if (!terminated_) Execute();
    // Nothing of the session outlives the request on this thread.
    session_.reset();
    Synchronize([this] {
        if (OnTerminate) OnTerminate(this);
    });
}

void TSyncThread::Execute() {
    if (UpdateInstalling()) return;
    try {
        // The guard struct calls MAPIUninitialize on every way out of the try block, including an
        // exception thrown by the engine.
        if (com::Failed(MAPIInitialize())) throw std::runtime_error("MAPI cannot be initialised");
        struct TUninitialize {
            ~TUninitialize() { MAPIUninitialize(); }
        } uninitialize;
        com::Ptr<IMsgStore> store;
        com::Ptr<IMAPIFolder> folder;
        // A failed open of either the store or the folder leaves folder empty, and the engine is
        // then skipped without any message.
        if (!com::Failed(
                session_->OpenMsgStore(0, RefOf(StoreEntryID), nullptr, MAPI_BEST_ACCESS, store)) &&
            store) {
            ULONG type = 0;
            com::Ptr<com::IUnknown> object;
            if (!com::Failed(store->OpenEntry(RefOf(FolderEntryID), nullptr, MAPI_BEST_ACCESS, type,
                                              object)) &&
                object) {
                folder = com::QueryInterface<IMAPIFolder>(object);
            }
        }
        if (store && folder && Fresh) LeaveTheQueueGuard(folder.get());
        if (store && folder) engine_(store.get(), folder.get(), &Progress, ConnectStatus, Errors);
    } catch (const std::exception& e) {
        // An exception, whether from a failed MAPIInitialize or from the engine, is shown in a box
        // over the manager window, and the request then ends as usual.
        SyncShowMessageBox(e.what(), "Error", static_cast<int>(win::MB_OK));
    } catch (...) {
        SyncShowMessageBox("Unexpected error", "Error", static_cast<int>(win::MB_OK));
    }
}

void TSyncThread::SyncSetStatus(const std::string& text, float fraction) {
    Synchronize([&] {
        StatusText = text;
        Fraction = fraction;
        Manager.MarkRepaint();
    });
}

bool TSyncThread::SyncPromptPassword(const std::string& caption, const std::string& prompt,
                                     bool mask, std::string& text) {
    bool answer = false;
    Synchronize([&] {
        Manager.ShowWindow();
        answer = PromptForText(&Manager.Window(), caption, prompt, mask, text);
    });
    return answer;
}

int TSyncThread::SyncShowMessageBox(const std::string& text, const std::string& caption,
                                    int style) {
    int answer = 0;
    Synchronize([&] {
        Manager.ShowWindow();
        answer = win::MessageBox(Manager.GetWindowHandle(), text, caption,
                                 static_cast<win::UINT>(style));
    });
    return answer;
}

com::HRESULT TSyncThread::SyncCreateMessage(IMAPIFolder* folder, ULONG flags,
                                            com::Ptr<IMessage>& message) {
    com::HRESULT result = MAPI_E_CALL_FAILED;
    Synchronize([&] { result = folder->CreateMessage(nullptr, flags, message); });
    return result;
}

}  // namespace fernlink
