#include "platform/win/gui/notification_area.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <map>

namespace win::gui {
namespace {

NotificationArea* g_area = nullptr;

struct Entry {
    NotificationArea::Icon icon;
    std::function<void()> activated;
    QPointer<QMenu> menu;
};

// Icons in the status bar: a tool button per icon (its tooltip the icon's), then the last balloon
// as text.
class StatusBarArea : public NotificationArea {
public:
    explicit StatusBarArea(QStatusBar* bar) : frame_(new QWidget) {
        auto* layout = new QHBoxLayout(frame_);
        layout->setContentsMargins(2, 0, 2, 0);
        layout->setSpacing(2);
        balloon_ = new QLabel(frame_);
        balloon_->setObjectName(QStringLiteral("notificationBalloon"));
        balloon_->hide();
        layout->addWidget(balloon_);
        frame_->setObjectName(QStringLiteral("notificationArea"));
        frame_->setToolTip(QStringLiteral("Notification area"));
        if (bar) bar->addPermanentWidget(frame_);
    }
    ~StatusBarArea() override {
        if (frame_) delete frame_.data();
    }

    void SetIcon(int id, const QIcon& icon, const QString& tip) override {
        auto& entry = entries_[id];
        entry.icon = {id, icon, tip};
        QToolButton*& button = buttons_[id];
        if (!button) {
            button = new QToolButton(frame_);
            button->setAutoRaise(true);
            button->setIconSize(QSize(16, 16));
            button->setObjectName(QStringLiteral("notificationIcon%1").arg(id));
            button->setContextMenuPolicy(Qt::CustomContextMenu);
            QObject::connect(button, &QWidget::customContextMenuRequested, frame_,
                             [this, id, button](const QPoint& at) {
                                 auto it = entries_.find(id);
                                 if (it != entries_.end() && it->second.menu)
                                     it->second.menu->popup(button->mapToGlobal(at));
                             });
            QObject::connect(button, &QToolButton::clicked, frame_, [this, id] {
                auto it = entries_.find(id);
                if (it != entries_.end() && it->second.activated) it->second.activated();
            });
            static_cast<QHBoxLayout*>(frame_->layout())
                ->insertWidget(frame_->layout()->count() - 1, button);
        }
        button->setIcon(icon);
        button->setToolTip(tip);
    }

    void RemoveIcon(int id) override {
        entries_.erase(id);
        if (auto it = buttons_.find(id); it != buttons_.end()) {
            delete it->second;
            buttons_.erase(it);
        }
    }

    void ShowBalloon(int id, const QString& title, const QString& text) override {
        if (!entries_.count(id)) return;
        balloons_.push_back({id, title, text});
        balloon_->setText(title.isEmpty() ? text : title + QStringLiteral(": ") + text);
        balloon_->show();
    }

    void SetActivated(int id, std::function<void()> on_activated) override {
        if (auto it = entries_.find(id); it != entries_.end())
            it->second.activated = std::move(on_activated);
    }
    void SetMenu(int id, QMenu* menu) override {
        if (auto it = entries_.find(id); it != entries_.end()) it->second.menu = menu;
    }
    QMenu* Menu(int id) const override {
        auto it = entries_.find(id);
        return it == entries_.end() ? nullptr : it->second.menu.data();
    }

    std::vector<Icon> Icons() const override {
        std::vector<Icon> icons;
        for (const auto& [id, entry] : entries_)
            icons.push_back(entry.icon);
        return icons;
    }
    std::vector<Balloon> Balloons() const override { return balloons_; }

private:
    QPointer<QWidget> frame_;
    QLabel* balloon_ = nullptr;
    std::map<int, Entry> entries_;
    std::map<int, QToolButton*> buttons_;
    std::vector<Balloon> balloons_;
};

// One QSystemTrayIcon per icon.
class TrayArea : public NotificationArea {
public:
    void SetIcon(int id, const QIcon& icon, const QString& tip) override {
        auto& entry = entries_[id];
        entry.icon = {id, icon, tip};
        auto& tray = trays_[id];
        if (!tray) {
            tray = std::make_unique<QSystemTrayIcon>();
            QObject::connect(tray.get(), &QSystemTrayIcon::activated, tray.get(),
                             [this, id](QSystemTrayIcon::ActivationReason reason) {
                                 if (reason != QSystemTrayIcon::Trigger &&
                                     reason != QSystemTrayIcon::DoubleClick)
                                     return;
                                 auto it = entries_.find(id);
                                 if (it != entries_.end() && it->second.activated)
                                     it->second.activated();
                             });
        }
        tray->setIcon(icon);
        tray->setToolTip(tip);
        tray->show();
    }
    void RemoveIcon(int id) override {
        entries_.erase(id);
        trays_.erase(id);
    }
    void ShowBalloon(int id, const QString& title, const QString& text) override {
        auto it = trays_.find(id);
        if (it == trays_.end()) return;
        balloons_.push_back({id, title, text});
        it->second->showMessage(title, text);
    }
    void SetActivated(int id, std::function<void()> on_activated) override {
        if (auto it = entries_.find(id); it != entries_.end())
            it->second.activated = std::move(on_activated);
    }
    void SetMenu(int id, QMenu* menu) override {
        auto it = entries_.find(id);
        if (it == entries_.end()) return;
        it->second.menu = menu;
        trays_[id]->setContextMenu(menu);
    }
    QMenu* Menu(int id) const override {
        auto it = entries_.find(id);
        return it == entries_.end() ? nullptr : it->second.menu.data();
    }
    std::vector<Icon> Icons() const override {
        std::vector<Icon> icons;
        for (const auto& [id, entry] : entries_)
            icons.push_back(entry.icon);
        return icons;
    }
    std::vector<Balloon> Balloons() const override { return balloons_; }

private:
    std::map<int, Entry> entries_;
    std::map<int, std::unique_ptr<QSystemTrayIcon>> trays_;
    std::vector<Balloon> balloons_;
};

}  // namespace

std::unique_ptr<NotificationArea> MakeStatusBarNotificationArea(QStatusBar* status_bar) {
    return std::make_unique<StatusBarArea>(status_bar);
}

std::unique_ptr<NotificationArea> MakeNotificationArea(QStatusBar* status_bar) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen") &&
        QSystemTrayIcon::isSystemTrayAvailable())
        return std::make_unique<TrayArea>();
    return MakeStatusBarNotificationArea(status_bar);
}

void SetNotificationArea(NotificationArea* area) {
    g_area = area;
}

NotificationArea* GetNotificationArea() {
    return g_area;
}

}  // namespace win::gui
