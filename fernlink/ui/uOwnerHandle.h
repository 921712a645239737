#pragma once

#include "platform/win/window_types.h"

class QWidget;

namespace fernlink {

// The window handle of the window that holds `widget`, for the message boxes it owns: the handle
// the window bridge gave it, or a new one ("#32770", a dialog) when it has none yet. nullptr for
// no widget.
win::HWND OwnerHandleOf(QWidget* widget);

}  // namespace fernlink
