#pragma once

#include <QIcon>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "platform/tray/notify_icon.h"

class QMenu;

namespace fernlink {

// A list of same-sized pictures picked by index.
using TImageList = std::vector<QIcon>;

enum class TBalloonHintIcon { bitNone, bitInfo, bitWarning, bitError };

// The tray icon component: an icon of the notification area taken from an image list by index,
// cycling through the list's images on request, with a hint, a popup menu and balloon tips.
class TTrayIcon {
public:
    TTrayIcon();
    ~TTrayIcon();
    TTrayIcon(const TTrayIcon&) = delete;
    TTrayIcon& operator=(const TTrayIcon&) = delete;

    // The list is kept by the caller.
    void SetIconList(const TImageList* list);
    const TImageList* IconList() const { return list_; }
    void SetIconIndex(int index);
    int IconIndex() const { return index_; }
    // While cycling, the index moves to the next image every CycleInterval milliseconds.
    void SetCycleIcons(bool cycle);
    bool CycleIcons() const { return timer_.isActive(); }
    void SetCycleInterval(int ms);
    int CycleInterval() const { return timer_.interval(); }
    void SetHint(const QString& hint);
    void SetShowHint(bool show);
    void SetPopupMenu(QMenu* menu);
    void SetVisible(bool visible);
    bool Visible() const { return visible_; }
    void ShowBalloonHint(const QString& title, const QString& text, TBalloonHintIcon icon,
                         int timeoutSeconds);

    // One step of the cycle (what the cycle timer does).
    void CycleNext();

    std::function<void()> OnDblClick;
    std::function<void(QPoint)> OnMouseMove;

private:
    void ShowCurrent();
    void ShowHint();

    std::unique_ptr<win::NotifyIcon> icon_;
    const TImageList* list_ = nullptr;
    int index_ = 0;
    QTimer timer_;
    QString hint_;
    bool showHint_ = false;
    bool visible_ = false;
};

// The tray pictures, two 16 x 16 frames each: the normal set, and the set shown while the server
// cannot be reached.
TImageList NormalTrayIcons();
TImageList ErrorTrayIcons();

}  // namespace fernlink
