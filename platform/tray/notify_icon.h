#pragma once

#include <QIcon>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

class QMenu;

// Icons in the desktop's notification area. The plug-in makes its icon through the installed
// provider, so the GUI host can show it in its own notification area, tests can record what it
// shows, and a desktop with a system tray gets a real one.
namespace win {

enum class BalloonIcon { None, Info, Warning, Error };

// One icon. Events arrive on the thread that made it.
class NotifyIcon {
public:
    virtual ~NotifyIcon() = default;

    virtual void SetIcon(const QIcon& icon) = 0;
    virtual void SetToolTip(const QString& text) = 0;
    // The menu shown on a right click; the caller keeps it alive while it is set.
    virtual void SetMenu(QMenu* menu) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void ShowBalloon(const QString& title, const QString& text, BalloonIcon icon,
                             int timeoutMs) = 0;

    // Set by the owner: a double click on the icon, and the pointer moving over it (screen
    // coordinates).
    std::function<void()> OnDoubleClick;
    std::function<void(QPoint)> OnMouseMove;
};

class NotifyIconProvider {
public:
    virtual ~NotifyIconProvider() = default;
    virtual std::unique_ptr<NotifyIcon> CreateIcon() = 0;
};

// Installs the process's provider and returns the previous one; nullptr restores the built-in
// one, which uses the desktop's system tray when there is one and otherwise only keeps the state.
std::shared_ptr<NotifyIconProvider> SetNotifyIconProvider(
    std::shared_ptr<NotifyIconProvider> provider);
std::shared_ptr<NotifyIconProvider> GetNotifyIconProvider();

}  // namespace win
