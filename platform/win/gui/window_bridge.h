#pragma once

#include <functional>
#include <string_view>

#include "platform/win/window.h"

class QWidget;

// The window bridge: Qt widgets with handles of the win stand-in, so that code written for window
// handles (hooks, posted commands, owned dialogs) works on real windows. Use it from the GUI
// thread only.
//
//   HWND hwnd = win::gui::Attach(&mainWindow, "MyFrameClass");   // a handle for a widget
//   QWidget* w = win::gui::WidgetOf(hwnd);                         // and back
//   win::gui::SetOwner(&dialog, hwnd);                             // dialog modal to that window
//   win::gui::StartMessagePump();                                  // once, after QApplication
//
// A top-level widget shown without a handle (a message box, a dialog of code that knows nothing
// of the bridge) gets one at once: class "#32770" for a QDialog, else "QtWindow".
//
// While a widget has a handle, its Qt events become messages, which pass the thread's hooks
// (WH_CALLWNDPROC for sent ones, WH_GETMESSAGE for posted ones) before the window procedure:
//   - the user closes the window: WM_CLOSE is sent; the window closes when the procedure destroyed
//     the handle (DefWindowProc does), else it stays open;
//   - the widget is deleted: the handle is destroyed (WM_DESTROY) unless it was bound (Bind);
//   - the application becomes active or inactive: WM_ACTIVATEAPP (wParam TRUE/FALSE) is sent to
//     every top-level window with a handle;
//   - a left mouse button goes down or up in the widget or a child without a handle of its own:
//     WM_LBUTTONDOWN/WM_LBUTTONUP posted with the point in the widget's client coordinates.
// Posted messages, WM_NULL wake-ups included, are dispatched from Qt's event loop as soon as they
// arrive (StartMessagePump). Handles are never reused: a widget shown again after its handle went
// keeps none until it is attached again.
namespace win::gui {

// Makes a top-level handle (or a child of `parent`) for `widget`, with `class_name` and the
// widget's window title as its text. `proc` handles the messages first; an empty one is
// DefWindowProc. The handle goes with the widget.
HWND Attach(QWidget* widget, std::string_view class_name, WindowProc proc = {},
            HWND parent = nullptr);

// Binds an existing handle (made by win::CreateWindow elsewhere) to `widget`, in place of any
// handle it had; the handle's owner keeps it. When the user closes the widget, `on_user_close`
// decides (true: close) instead of WM_CLOSE being sent; it is expected to send the messages itself.
void Bind(QWidget* widget, HWND window, std::function<bool()> on_user_close = {});

// The handle of `widget`, nullptr when it has none (or its handle was destroyed).
HWND HandleOf(const QWidget* widget);
// The widget of a handle; nullptr when the handle has none or is invalid.
QWidget* WidgetOf(HWND window);
// The widget of a handle, made when missing: a plain QWidget, child of the widget of the window's
// parent (a top-level widget when the parent has none), bound to the handle and deleted with its
// parent widget.
// This is how a page window made by win::CreateWindow gets a real widget that a plug-in's form
// can be placed in. nullptr for an invalid handle.
QWidget* WidgetFor(HWND window);

// Makes `dialog` owned by the window `owner`: a child window of its widget, above it and modal
// to it (window modal). Without a widget for `owner` the dialog is application modal.
void SetOwner(QWidget* dialog, HWND owner);

// Dispatches the GUI thread's posted and sent messages from Qt's event loop. A WM_QUIT taken there
// ends the loop (QCoreApplication::exit with its code). Call once, on the GUI thread, after the
// QApplication exists; StopMessagePump before it goes.
void StartMessagePump();
void StopMessagePump();

}  // namespace win::gui
