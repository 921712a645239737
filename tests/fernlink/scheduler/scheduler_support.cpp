/*
 * Provides test doubles for the sync scheduler. RunUntil pumps the Qt and window-message loops
 * until a condition holds, TGate blocks a sync thread, TRecordedTray records what its icons show,
 * and TRecordingEngine logs the folders it is handed. TRecordingEngine::Engine gives the manager a
 * callable that runs on the sync thread. The test thread arms gates and work before queuing and
 * reads the logs afterwards, all through one mutex.
 */
#include "tests/fernlink/scheduler/scheduler_support.h"

#include <QApplication>
#include <chrono>

#include "fernlink/sync/uSyncStore.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/win/message_queue.h"

namespace fernlink::test {

bool RunUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        // Each pass waits at most 5 ms for Qt events, then drains pending window messages, so the
        // deadline is checked often.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        win::ProcessPendingMessages();
    }
    return true;
}

void TGate::Open() {
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    // Notifies after the lock is released; the predicate in Wait also covers a gate opened before
    // anyone waits.
    opened_.notify_all();
}

void TGate::Wait() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
}

namespace {

class TRecordedIcon : public win::NotifyIcon {
public:
    explicit TRecordedIcon(TRecordedTray& tray) : tray_(tray) {}
    void SetIcon(const QIcon& icon) override { tray_.Icon = icon; }
    void SetToolTip(const QString& text) override { tray_.ToolTip = text; }
    void SetMenu(QMenu*) override {}
    void SetVisible(bool visible) override { tray_.Visible = visible; }
    void ShowBalloon(const QString& title, const QString& text, win::BalloonIcon icon,
                     int timeoutMs) override {
        tray_.Balloons.push_back({title, text, icon, timeoutMs});
    }

private:
    TRecordedTray& tray_;
};

}  // namespace

std::unique_ptr<win::NotifyIcon> TRecordedTray::CreateIcon() {
    auto icon = std::make_unique<TRecordedIcon>(*this);
    // The tray does not own the icon; Last only lets a test reach the icon the manager holds.
    Last = icon.get();
    return icon;
}

std::string DisplayName(mapi::IMAPIProp* object) {
    mapi::PropValue name;
    if (mapi::HrGetOneProp(object, mapi::PR_DISPLAY_NAME, name) != com::S_OK ||
        !name.As<std::string>())
        return {};
    return *name.As<std::string>();
}

void TRecordingEngine::HoldBefore(const std::string& folderName, TGate& gate) {
    std::lock_guard lock(mutex_);
    gates_.emplace_back(folderName, &gate);
}

void TRecordingEngine::Before(const std::string& folderName, std::function<void(TProgress*)> work) {
    std::lock_guard lock(mutex_);
    work_.emplace_back(folderName, std::move(work));
}

TSyncEngine TRecordingEngine::Engine() {
    // Captures this, so the engine must outlive any manager given the callable.
    return [this](mapi::IMsgStore* store, mapi::IMAPIFolder* folder, TProgress* progress,
                  std::int32_t& status, std::vector<std::string>& errors) {
        Run(store, folder, progress, status, errors);
    };
}

void TRecordingEngine::Run(mapi::IMsgStore* store, mapi::IMAPIFolder* folder, TProgress* progress,
                           std::int32_t& status, std::vector<std::string>& errors) {
    const std::string name = DisplayName(folder);
    std::vector<TGate*> gates;
    std::vector<std::function<void(TProgress*)>> work;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the gates, so a test can see that a request reached the engine while it
        // is still held.
        started_.push_back(name);
        for (auto& [folderName, gate] : gates_)
            if (folderName == name) gates.push_back(gate);
        for (auto& [folderName, job] : work_)
            if (folderName == name) work.push_back(job);
    }
    for (TGate* gate : gates)
        gate->Wait();
    {
        std::lock_guard lock(mutex_);
        sawCancelled_.push_back(progress->IsCancelled());
    }
    // A job that throws leaves the request out of finished_, which the engine-exception test
    // relies on.
    for (auto& job : work)
        job(progress);
    if (realSync_) SyncStore(store, folder, progress, status, errors);
    std::lock_guard lock(mutex_);
    finished_.push_back(name);
}

std::vector<std::string> TRecordingEngine::Started() const {
    std::lock_guard lock(mutex_);
    return started_;
}

std::vector<std::string> TRecordingEngine::Finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

std::vector<bool> TRecordingEngine::SawCancelled() const {
    std::lock_guard lock(mutex_);
    return sawCancelled_;
}

}  // namespace fernlink::test
