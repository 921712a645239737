#pragma once

#include <QIcon>
#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "fernlink/scheduler/uSyncThread.h"
#include "platform/tray/notify_icon.h"

namespace fernlink::test {

// Runs the toolkit's and the window system's loops until `done` holds; false when it still does
// not after a minute (a hang, reported by the caller rather than waited for forever).
bool RunUntil(const std::function<bool()>& done);

// A door the sync thread waits at until the test opens it.
class TGate {
public:
    void Open();
    void Wait();

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// What the tray icon showed: every balloon, and the icon now shown.
class TRecordedTray : public win::NotifyIconProvider {
public:
    struct TBalloon {
        QString Title;
        QString Text;
        win::BalloonIcon Icon = win::BalloonIcon::None;
        int TimeoutMs = 0;
    };

    std::unique_ptr<win::NotifyIcon> CreateIcon() override;

    std::vector<TBalloon> Balloons;
    QIcon Icon;
    QString ToolTip;
    bool Visible = false;
    // The icon made last, to raise its events.
    win::NotifyIcon* Last = nullptr;
};

// An engine that tells which folders it ran, in order, and can hold a folder's request at a gate
// before (or after) the real work.
class TRecordingEngine {
public:
    // Holds requests for `folderName` at `gate` before the work starts.
    void HoldBefore(const std::string& folderName, TGate& gate);
    // Extra work for `folderName` before SyncStore; it may throw.
    void Before(const std::string& folderName, std::function<void(TProgress*)> work);
    // Whether SyncStore itself runs (true unless switched off).
    void SetRealSync(bool real) { realSync_ = real; }

    TSyncEngine Engine();
    std::vector<std::string> Started() const;
    std::vector<std::string> Finished() const;
    // The cancel flag each request saw once past its gate.
    std::vector<bool> SawCancelled() const;

private:
    void Run(mapi::IMsgStore* store, mapi::IMAPIFolder* folder, TProgress* progress,
             std::int32_t& status, std::vector<std::string>& errors);

    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, TGate*>> gates_;
    std::vector<std::pair<std::string, std::function<void(TProgress*)>>> work_;
    std::vector<std::string> started_;
    std::vector<std::string> finished_;
    std::vector<bool> sawCancelled_;
    bool realSync_ = true;
};

// The folder's display name (empty when it cannot be read).
std::string DisplayName(mapi::IMAPIProp* object);

}  // namespace fernlink::test
