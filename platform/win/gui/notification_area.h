#pragma once

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QStatusBar;
class QWidget;

// The notification area ("system tray") of the GUI host. Code that shows a tray icon (the sync
// manager's) asks for the process's area and works with small integer identifiers it picks:
//
//   if (auto* area = win::gui::GetNotificationArea()) {
//       area->SetIcon(1, icon, "Synchronizing...");
//       area->ShowBalloon(1, "GroupWare", "Sync finished");
//       area->SetActivated(1, [] { /* clicked */ });
//   }
//
// Where the platform has a tray (QSystemTrayIcon::isSystemTrayAvailable, not the offscreen
// platform) each icon is a QSystemTrayIcon. Elsewhere the icons sit in an area of the host's
// status bar, which shows each icon with its tooltip and the last balloon; tests look at Icons()
// and Balloons() of either kind. Use it on the GUI thread only.
namespace win::gui {

class NotificationArea {
public:
    struct Icon {
        int id = 0;
        QIcon icon;
        QString tip;
    };
    struct Balloon {
        int id = 0;
        QString title;
        QString text;
    };

    virtual ~NotificationArea() = default;
    // Adds the icon `id`, or changes its picture and tooltip.
    virtual void SetIcon(int id, const QIcon& icon, const QString& tip) = 0;
    // Removes it; nothing happens for an unknown id.
    virtual void RemoveIcon(int id) = 0;
    // Shows a balloon at the icon; ignored for an unknown id.
    virtual void ShowBalloon(int id, const QString& title, const QString& text) = 0;
    // What a click (left button or activation) on the icon runs; empty removes it.
    virtual void SetActivated(int id, std::function<void()> on_activated) = 0;
    // The menu a right click on the icon shows; nullptr removes it. The caller keeps it alive
    // while it is set.
    virtual void SetMenu(int id, QMenu* menu) = 0;
    virtual QMenu* Menu(int id) const = 0;

    virtual std::vector<Icon> Icons() const = 0;
    // Every balloon shown, oldest first.
    virtual std::vector<Balloon> Balloons() const = 0;
};

// The area for the platform: a tray when there is one, else an area added to `status_bar`.
std::unique_ptr<NotificationArea> MakeNotificationArea(QStatusBar* status_bar);
// The status-bar area, whatever the platform has.
std::unique_ptr<NotificationArea> MakeStatusBarNotificationArea(QStatusBar* status_bar);

// The process's area (the GUI host sets it; nullptr headless). The caller keeps ownership.
void SetNotificationArea(NotificationArea* area);
NotificationArea* GetNotificationArea();

}  // namespace win::gui
