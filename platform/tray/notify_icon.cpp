#include "platform/tray/notify_icon.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <mutex>

namespace win {

namespace {

QSystemTrayIcon::MessageIcon ToQt(BalloonIcon icon) {
    switch (icon) {
        case BalloonIcon::Info:
            return QSystemTrayIcon::Information;
        case BalloonIcon::Warning:
            return QSystemTrayIcon::Warning;
        case BalloonIcon::Error:
            return QSystemTrayIcon::Critical;
        case BalloonIcon::None:
            break;
    }
    return QSystemTrayIcon::NoIcon;
}

// The desktop's system tray; without one (the offscreen platform) the calls change nothing
// visible.
class QtNotifyIcon : public NotifyIcon {
public:
    QtNotifyIcon() {
        QObject::connect(&icon_, &QSystemTrayIcon::activated,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::DoubleClick && OnDoubleClick)
                                 OnDoubleClick();
                         });
    }

    void SetIcon(const QIcon& icon) override { icon_.setIcon(icon); }
    void SetToolTip(const QString& text) override { icon_.setToolTip(text); }
    void SetMenu(QMenu* menu) override { icon_.setContextMenu(menu); }
    void SetVisible(bool visible) override {
        icon_.setVisible(visible && QSystemTrayIcon::isSystemTrayAvailable());
    }
    void ShowBalloon(const QString& title, const QString& text, BalloonIcon icon,
                     int timeoutMs) override {
        if (icon_.isVisible()) icon_.showMessage(title, text, ToQt(icon), timeoutMs);
    }

private:
    QSystemTrayIcon icon_;
};

class QtNotifyIconProvider : public NotifyIconProvider {
public:
    std::unique_ptr<NotifyIcon> CreateIcon() override { return std::make_unique<QtNotifyIcon>(); }
};

struct ProviderSlot {
    std::mutex mutex;
    std::shared_ptr<NotifyIconProvider> provider = std::make_shared<QtNotifyIconProvider>();
};

ProviderSlot& Slot() {
    static ProviderSlot slot;
    return slot;
}

}  // namespace

std::shared_ptr<NotifyIconProvider> SetNotifyIconProvider(
    std::shared_ptr<NotifyIconProvider> provider) {
    if (!provider) provider = std::make_shared<QtNotifyIconProvider>();
    std::lock_guard lock(Slot().mutex);
    std::swap(Slot().provider, provider);
    return provider;
}

std::shared_ptr<NotifyIconProvider> GetNotifyIconProvider() {
    std::lock_guard lock(Slot().mutex);
    return Slot().provider;
}

}  // namespace win
