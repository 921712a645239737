#include "platform/win/message_queue.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/win/hooks.h"
#include "platform/win/last_error.h"
#include "platform/win/thread_id.h"
#include "platform/win/window.h"

namespace win {
namespace {

// A message sent from another thread, waiting for the owner thread to deliver it.
struct SentMessage {
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::promise<LRESULT> result;
};

struct ThreadQueue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::function<void()> waker;
};

struct QueueTable {
    std::mutex mutex;
    std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
};

std::shared_ptr<ThreadQueue> QueueOf(DWORD thread) {
    static QueueTable table;
    std::lock_guard lock(table.mutex);
    auto& queue = table.queues[thread];
    if (!queue) queue = std::make_shared<ThreadQueue>();
    return queue;
}

thread_local bool t_quit = false;
thread_local int t_exitCode = 0;

DWORD TickCount() {
    using namespace std::chrono;
    return static_cast<DWORD>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Delivers a sent message on the owning thread: hooks first, then the procedure.
LRESULT Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool same_thread) {
    WindowProc proc = detail::ProcedureOf(window);
    if (!proc) return 0;
    CWPSTRUCT record{lParam, wParam, message, window};
    detail::RunHooks(WH_CALLWNDPROC, HC_ACTION, same_thread ? 1 : 0,
                     reinterpret_cast<LPARAM>(&record));
    return proc(window, message, wParam, lParam);
}

void DeliverSentMessages(ThreadQueue& queue) {
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.sent.empty()) return;
            sent = queue.sent.front();
            queue.sent.pop_front();
        }
        if (!IsWindow(sent->window)) {
            sent->result.set_value(0);
            continue;
        }
        sent->result.set_value(
            Deliver(sent->window, sent->message, sent->wParam, sent->lParam, false));
    }
}

bool Matches(const MSG& msg, HWND window, UINT min, UINT max) {
    if (window != nullptr && msg.hwnd != window) return false;
    if (min == 0 && max == 0) return true;
    return msg.message >= min && msg.message <= max;
}

// The queue's waker, called outside its lock.
void Wake(ThreadQueue& queue) {
    std::function<void()> wake;
    {
        std::lock_guard lock(queue.mutex);
        wake = queue.waker;
    }
    if (wake) wake();
}

bool Post(DWORD thread, const MSG& msg) {
    auto queue = QueueOf(thread);
    {
        std::lock_guard lock(queue->mutex);
        queue->posted.push_back(msg);
    }
    queue->ready.notify_all();
    Wake(*queue);
    return true;
}

}  // namespace

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD thread = GetCurrentThreadId();
    if (window != nullptr) {
        thread = GetWindowThreadId(window);
        if (thread == 0) return false;  // GetWindowThreadId set the last error
    }
    return Post(thread, MSG{window, message, wParam, lParam, TickCount(), {}});
}

bool PostThreadMessage(DWORD thread_id, UINT message, WPARAM wParam, LPARAM lParam) {
    if (thread_id == 0) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return false;
    }
    return Post(thread_id, MSG{nullptr, message, wParam, lParam, TickCount(), {}});
}

void PostQuitMessage(int exit_code) {
    Post(GetCurrentThreadId(),
         MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exit_code), 0, TickCount(), {}});
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const DWORD owner = GetWindowThreadId(window);
    if (owner == 0) return 0;
    if (owner == GetCurrentThreadId()) return Deliver(window, message, wParam, lParam, true);
    auto sent = std::make_shared<SentMessage>();
    sent->window = window;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    auto result = sent->result.get_future();
    auto queue = QueueOf(owner);
    {
        std::lock_guard lock(queue->mutex);
        queue->sent.push_back(sent);
    }
    queue->ready.notify_all();
    Wake(*queue);
    const LRESULT value = result.get();
    if (value == 0 && !IsWindow(window)) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return value;
}

bool PeekMessage(MSG& msg, HWND window, UINT min, UINT max, UINT flags) {
    auto queue = QueueOf(GetCurrentThreadId());
    DeliverSentMessages(*queue);
    MSG found;
    bool have = false;
    {
        std::lock_guard lock(queue->mutex);
        for (auto it = queue->posted.begin(); it != queue->posted.end();) {
            if (it->hwnd != nullptr && !IsWindow(it->hwnd)) {
                it = queue->posted.erase(it);  // its window is gone
                continue;
            }
            if (Matches(*it, window, min, max)) {
                found = *it;
                have = true;
                if (flags & PM_REMOVE) queue->posted.erase(it);
                break;
            }
            ++it;
        }
    }
    if (!have) return false;
    detail::RunHooks(WH_GETMESSAGE, HC_ACTION, flags & PM_REMOVE, reinterpret_cast<LPARAM>(&found));
    msg = found;
    if ((flags & PM_REMOVE) && msg.message == WM_QUIT) {
        t_quit = true;
        t_exitCode = static_cast<int>(msg.wParam);
    }
    return true;
}

bool GetMessage(MSG& msg, HWND window, UINT min, UINT max) {
    auto queue = QueueOf(GetCurrentThreadId());
    for (;;) {
        if (PeekMessage(msg, window, min, max, PM_REMOVE)) return msg.message != WM_QUIT;
        std::unique_lock lock(queue->mutex);
        queue->ready.wait(lock, [&] { return !queue->posted.empty() || !queue->sent.empty(); });
    }
}

bool GetMessage(MSG& msg, std::chrono::milliseconds timeout) {
    auto queue = QueueOf(GetCurrentThreadId());
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) return msg.message != WM_QUIT;
        std::unique_lock lock(queue->mutex);
        if (!queue->ready.wait_until(
                lock, deadline, [&] { return !queue->posted.empty() || !queue->sent.empty(); })) {
            msg = MSG{};
            return false;
        }
    }
}

LRESULT DispatchMessage(const MSG& msg) {
    if (msg.hwnd == nullptr) return 0;
    WindowProc proc = detail::ProcedureOf(msg.hwnd);
    if (!proc) return 0;
    return proc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

int ProcessPendingMessages() {
    int dispatched = 0;
    MSG msg;
    while (PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) break;
        DispatchMessage(msg);
        ++dispatched;
    }
    return dispatched;
}

bool TakeQuitRequest(int* exit_code) {
    if (exit_code != nullptr) *exit_code = t_exitCode;
    return std::exchange(t_quit, false);
}

void SetMessageWaker(std::function<void()> wake) {
    auto queue = QueueOf(GetCurrentThreadId());
    std::lock_guard lock(queue->mutex);
    queue->waker = std::move(wake);
}

}  // namespace win
