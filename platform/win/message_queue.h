#pragma once

#include <chrono>
#include <functional>

#include "platform/win/messages.h"
#include "platform/win/window_types.h"

// Message delivery. Each thread has a queue of posted messages; a window's messages are handled
// on the thread that owns the window. The host's loop takes messages from the queue (PeekMessage
// or GetMessage, which run the thread's WH_GETMESSAGE hooks) and hands them to DispatchMessage;
// SendMessage calls the window procedure at once, after the WH_CALLWNDPROC hooks of the window's
// thread. Messages posted to a window that is destroyed before they are taken are dropped.
namespace win {

// Queues a message for `window`'s thread; a null window posts a thread message to the calling
// thread. False (ERROR_INVALID_WINDOW_HANDLE) for a handle that names no window.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues a thread message (hwnd null) for thread `thread_id`.
bool PostThreadMessage(DWORD thread_id, UINT message, WPARAM wParam, LPARAM lParam);
// Posts WM_QUIT with `exit_code` to the calling thread.
void PostQuitMessage(int exit_code);

// Calls the window procedure and returns its result. From another thread than the window's, the
// call waits until the owning thread takes it (in PeekMessage, GetMessage or
// ProcessPendingMessages). 0 with ERROR_INVALID_WINDOW_HANDLE for an invalid handle, also when
// the window goes away before a waiting call is delivered.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Takes the first message of the calling thread's queue for `window` (nullptr: any) whose number
// lies in [min, max] (both 0: any); PM_REMOVE in `flags` removes it. Messages sent from other
// threads are delivered first. False when none is waiting.
bool PeekMessage(MSG& msg, HWND window, UINT min, UINT max, UINT flags);
// Waits for a message as PeekMessage with PM_REMOVE; false when it is WM_QUIT.
bool GetMessage(MSG& msg, HWND window, UINT min, UINT max);
// The same with a limit: false also when nothing came within `timeout` (msg.message is then
// WM_NULL).
bool GetMessage(MSG& msg, std::chrono::milliseconds timeout);
// Hands a message taken from the queue to its window's procedure; 0 for a thread message or a
// window that no longer exists.
LRESULT DispatchMessage(const MSG& msg);

// The host loop's step: takes and dispatches everything waiting for the calling thread. Returns
// the number of messages dispatched; a WM_QUIT stops the step and is reported by TakeQuitRequest.
int ProcessPendingMessages();
// Whether the calling thread has taken a WM_QUIT since the last call, and its exit code.
bool TakeQuitRequest(int* exit_code = nullptr);

// Lets a thread that runs another event loop (the GUI's) learn that messages wait for it:
// `wake` is called, on the posting or sending thread and outside every lock of the queue, each
// time a message is posted or sent to the calling thread. It must be thread-safe and must not
// block. An empty function removes it.
void SetMessageWaker(std::function<void()> wake);

}  // namespace win
