#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/window_types.h"

// Host windows. A window is an object of the host with a text, a class name, a parent, a rectangle
// and a message procedure; it belongs to the thread that created it, and its messages are
// delivered on that thread (message_queue.h). There is no drawing and no non-client area: the
// client area is the whole window.
namespace win {

using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

struct WindowSpec {
    std::string class_name;
    std::string text;
    HWND parent = nullptr;  // nullptr: a top-level window
    // Relative to the parent's client area; screen coordinates for a top-level window.
    RECT rect{};
    int id = 0;       // the child identifier WM_PARENTNOTIFY and GetDlgCtrlID report
    WindowProc proc;  // empty: DefWindowProc
};

// Creates a window owned by the calling thread. nullptr (ERROR_INVALID_WINDOW_HANDLE) when
// `parent` is given but is not a window.
HWND CreateWindow(WindowSpec spec);

// Destroys a window of the calling thread: WM_PARENTNOTIFY (WM_DESTROY in the low word, the child
// identifier in the high word, the window in lParam) to its parent unless the parent is being
// destroyed itself, WM_DESTROY to the window, then the same for its children. Afterwards the
// handle, and those of the children, are invalid. False for an invalid handle or a window of
// another thread (ERROR_WINDOW_OF_OTHER_THREAD).
bool DestroyWindow(HWND window);

// What a window procedure hands on for messages it does not handle: WM_CLOSE destroys the
// window; everything else answers 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

bool IsWindow(HWND window);
HWND GetParent(HWND window);
int GetDlgCtrlID(HWND window);
// The thread that owns the window; 0 for an invalid handle.
DWORD GetWindowThreadId(HWND window);
// The window's direct children, in creation order.
std::vector<HWND> GetChildWindows(HWND window);

// Copies at most max_count - 1 characters and a NUL into `buffer`; returns the characters copied
// (0 for an invalid handle, with the last error set).
int GetWindowText(HWND window, char* buffer, int max_count);
int GetClassName(HWND window, char* buffer, int max_count);
// The same as strings (empty for an invalid handle).
std::string WindowText(HWND window);
std::string WindowClassName(HWND window);
bool SetWindowText(HWND window, std::string_view text);

// The window's rectangle in screen coordinates.
bool GetWindowRect(HWND window, RECT& rect);
// Places the window: `rect` is relative to the parent's client area (screen for a top-level one).
bool MoveWindow(HWND window, const RECT& rect);
// Converts between screen coordinates and the window's client coordinates.
bool ScreenToClient(HWND window, POINT& point);
bool ClientToScreen(HWND window, POINT& point);

// First top-level window with this class name and (when not empty) this text; nullptr if none.
HWND FindWindow(std::string_view class_name, std::string_view text);

namespace detail {
// The window's procedure (a copy, so it outlives a destruction from within); empty if invalid.
WindowProc ProcedureOf(HWND window);
}  // namespace detail

}  // namespace win
