#pragma once

#include <memory>

#include "platform/tray/notify_icon.h"

namespace win::gui {

class NotificationArea;

// Icons made through this provider show in `area`, the GUI host's notification area. Each icon
// takes its own id there; hiding it removes it from the area and showing it puts it back with its
// picture, tooltip and menu. Detach() is called before the area goes away: icons that live on then
// only keep their state.
class AreaNotifyIconProvider : public NotifyIconProvider {
public:
    explicit AreaNotifyIconProvider(NotificationArea* area);
    ~AreaNotifyIconProvider() override;

    std::unique_ptr<NotifyIcon> CreateIcon() override;
    void Detach();

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace win::gui
