#include "platform/win/gui/area_notify_icons.h"

#include <QMenu>
#include <QPointer>

#include "platform/win/gui/notification_area.h"

namespace win::gui {

struct AreaNotifyIconProvider::Shared {
    NotificationArea* area = nullptr;
    int nextId = 1000;  // clear of the small ids other code picks for itself
};

namespace {

class AreaNotifyIcon : public NotifyIcon {
public:
    explicit AreaNotifyIcon(std::shared_ptr<AreaNotifyIconProvider::Shared> shared)
        : shared_(std::move(shared)), id_(shared_->nextId++) {}
    ~AreaNotifyIcon() override {
        if (shown_ && shared_->area) shared_->area->RemoveIcon(id_);
    }

    void SetIcon(const QIcon& icon) override {
        icon_ = icon;
        Publish();
    }
    void SetToolTip(const QString& text) override {
        tip_ = text;
        Publish();
    }
    void SetMenu(QMenu* menu) override {
        menu_ = menu;
        if (shown_ && shared_->area) shared_->area->SetMenu(id_, menu);
    }
    void SetVisible(bool visible) override {
        visible_ = visible;
        if (visible) {
            Publish();
        } else if (shown_) {
            shown_ = false;
            if (shared_->area) shared_->area->RemoveIcon(id_);
        }
    }
    void ShowBalloon(const QString& title, const QString& text, BalloonIcon, int) override {
        if (shown_ && shared_->area) shared_->area->ShowBalloon(id_, title, text);
    }

private:
    // Puts the icon's current state into the area while it is visible.
    void Publish() {
        NotificationArea* area = shared_->area;
        if (!visible_ || !area) return;
        area->SetIcon(id_, icon_, tip_);
        if (!shown_) {
            shown_ = true;
            area->SetMenu(id_, menu_);
            // The area reports a click or a double click; the owner of the icon wants the double
            // click, which on a status-bar icon is a plain click.
            area->SetActivated(id_, [this] {
                if (OnDoubleClick) OnDoubleClick();
            });
        }
    }

    std::shared_ptr<AreaNotifyIconProvider::Shared> shared_;
    const int id_;
    QIcon icon_;
    QString tip_;
    QPointer<QMenu> menu_;
    bool visible_ = false;
    bool shown_ = false;
};

}  // namespace

AreaNotifyIconProvider::AreaNotifyIconProvider(NotificationArea* area)
    : shared_(std::make_shared<Shared>()) {
    shared_->area = area;
}

AreaNotifyIconProvider::~AreaNotifyIconProvider() = default;

std::unique_ptr<NotifyIcon> AreaNotifyIconProvider::CreateIcon() {
    return std::make_unique<AreaNotifyIcon>(shared_);
}

void AreaNotifyIconProvider::Detach() {
    shared_->area = nullptr;
}

}  // namespace win::gui
