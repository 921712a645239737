#include "fernlink/ui/uOwnerHandle.h"

#include <QWidget>

#include "platform/win/gui/window_bridge.h"

namespace fernlink {

win::HWND OwnerHandleOf(QWidget* widget) {
    if (!widget) return nullptr;
    QWidget* window = widget->window();
    if (win::HWND handle = win::gui::HandleOf(window)) return handle;
    return win::gui::Attach(window, "#32770");
}

}  // namespace fernlink
