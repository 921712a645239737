/*
 * Drives a notification-area icon whose picture is the index-th image of a list the caller keeps.
 * A QTimer advances the index while cycling, and each setter pushes its change straight to the
 * icon. The icon's double-click and mouse-move events are forwarded to OnDblClick and OnMouseMove
 * when those are set.
 */
#include "fernlink/scheduler/uTrayIcon.h"

#include <QMenu>

namespace fernlink {

TTrayIcon::TTrayIcon() : icon_(win::GetNotifyIconProvider()->CreateIcon()) {
    timer_.setInterval(300);
    QObject::connect(&timer_, &QTimer::timeout, [this] { CycleNext(); });
    icon_->OnDoubleClick = [this] {
        if (OnDblClick) OnDblClick();
    };
    icon_->OnMouseMove = [this](QPoint at) {
        if (OnMouseMove) OnMouseMove(at);
    };
}

TTrayIcon::~TTrayIcon() {
    icon_->SetVisible(false);
}

void TTrayIcon::SetIconList(const TImageList* list) {
    list_ = list;
    ShowCurrent();
}

void TTrayIcon::SetIconIndex(int index) {
    index_ = index;
    ShowCurrent();
}

void TTrayIcon::SetCycleIcons(bool cycle) {
    // Returning early when the state already matches keeps a running cycle from having its
    // interval restarted.
    if (cycle == timer_.isActive()) return;
    if (cycle)
        timer_.start();
    else
        timer_.stop();
}

void TTrayIcon::SetCycleInterval(int ms) {
    timer_.setInterval(ms);
}

void TTrayIcon::SetHint(const QString& hint) {
    hint_ = hint;
    ShowHint();
}

void TTrayIcon::SetShowHint(bool show) {
    showHint_ = show;
    ShowHint();
}

void TTrayIcon::SetPopupMenu(QMenu* menu) {
    icon_->SetMenu(menu);
}

void TTrayIcon::SetVisible(bool visible) {
    visible_ = visible;
    icon_->SetVisible(visible);
}

void TTrayIcon::ShowBalloonHint(const QString& title, const QString& text, TBalloonHintIcon icon,
                                int timeoutSeconds) {
    static constexpr win::BalloonIcon kIcons[] = {win::BalloonIcon::None, win::BalloonIcon::Info,
                                                  win::BalloonIcon::Warning,
                                                  win::BalloonIcon::Error};
    // The table follows the enum's order, from bitNone to None up to bitError to Error; the
    // timeout is converted from seconds to milliseconds.
    icon_->ShowBalloon(title, text, kIcons[static_cast<int>(icon)], timeoutSeconds * 1000);
}

void TTrayIcon::CycleNext() {
    if (!list_ || list_->empty()) return;
    // With two images the index runs 0, 1, 0, 1; an out-of-range index wraps, for example 5
    // becomes 0.
    index_ = (index_ + 1) % static_cast<int>(list_->size());
    ShowCurrent();
}

void TTrayIcon::ShowCurrent() {
    // A missing list or an out-of-range index leaves the old picture in place.
    if (!list_ || index_ < 0 || index_ >= static_cast<int>(list_->size())) return;
    icon_->SetIcon((*list_)[static_cast<std::size_t>(index_)]);
}

void TTrayIcon::ShowHint() {
    icon_->SetToolTip(showHint_ ? hint_ : QString());
}

}  // namespace fernlink
