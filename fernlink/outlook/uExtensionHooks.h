#pragma once

#include "platform/win/hooks.h"
#include "platform/win/window_types.h"

// The process-wide hooks of the extension object and its private command.
namespace fernlink {

// Posted to the explorer as WM_COMMAND when the displayed object changed; DoCommand answers it
// once Outlook has finished the change.
inline constexpr win::UINT FolderChangedCommand = 62564;

// The explorer-window hook (WH_CALLWNDPROC) and the toolbar-click hook (WH_GETMESSAGE) of the
// user-interface thread; null when not installed. ShutdownSession removes both.
inline win::HHOOK ExplorerWindowHook = nullptr;
inline win::HHOOK ToolbarClickHook = nullptr;

// The explorer-window hook's procedure: passes every message on and acts on the explorer
// window's WM_DESTROY, WM_CLOSE, WM_ACTIVATEAPP and WM_PARENTNOTIFY.
win::LRESULT ExplorerWindowHookProc(int code, win::WPARAM wParam, win::LPARAM lParam);

}  // namespace fernlink
