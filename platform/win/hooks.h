#pragma once

#include "platform/win/window_types.h"

// Thread message hooks. A hook watches the messages of one thread: WH_GETMESSAGE sees every
// message that thread takes from its queue (wParam PM_REMOVE or PM_NOREMOVE, lParam a MSG* it may
// change), WH_CALLWNDPROC every message sent to a window of that thread, before the window
// procedure (wParam nonzero when sent by that same thread, lParam a CWPSTRUCT*). The newest hook
// runs first; each passes the message on with CallNextHookEx.
namespace win {

inline constexpr int WH_GETMESSAGE = 3;
inline constexpr int WH_CALLWNDPROC = 4;
inline constexpr int HC_ACTION = 0;

using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

// Installs `proc` for thread `thread_id`. Only thread hooks of the two kinds above exist:
// nullptr with ERROR_INVALID_HOOK_FILTER for another kind, ERROR_HOOK_NEEDS_HMOD for a thread id
// of 0 (a system-wide hook) and ERROR_INVALID_HOOK_HANDLE for a null procedure.
// `module` is accepted for the shape of the call.
HHOOK SetWindowsHookEx(int id, HOOKPROC proc, HINSTANCE module, DWORD thread_id);

// Removes a hook; false (ERROR_INVALID_HOOK_HANDLE) when it is not installed. Safe from within
// the hook itself.
bool UnhookWindowsHookEx(HHOOK hook);

// Calls the hooks after `hook` in the chain now running on this thread; 0 at the end of the chain
// or when called outside a hook.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

namespace detail {
// Runs the calling thread's chain of hooks of kind `id`; 0 when it has none.
LRESULT RunHooks(int id, int code, WPARAM wParam, LPARAM lParam);
}  // namespace detail

}  // namespace win
