/*
 * Hands calls from background threads to the main thread. Synchronize queues a record pointing at
 * the caller's function, runs the wake-up handler and sleeps on a condition variable.
 * CheckSynchronize, run by the message hook on the main thread, drains the queue, keeps any
 * exception in the record and marks the record done. The main thread is the one that made the
 * TSynchronizeHook; before one exists and after it is destroyed, every call runs at once on its
 * own thread.
 */
#include "fernlink/scheduler/uSynchronize.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

#include "platform/win/hooks.h"
#include "platform/win/message_beep.h"
#include "platform/win/thread_id.h"

namespace fernlink {

namespace {

// One call waiting for the main thread.
struct TPendingCall {
    // Points at the caller's function on the caller's stack; this is valid because the caller
    // waits until Done is set.
    const std::function<void()>* Call = nullptr;
    bool Done = false;
    std::exception_ptr Error;
};

struct TCallQueue {
    std::mutex Mutex;
    std::condition_variable Finished;
    std::deque<std::shared_ptr<TPendingCall>> Calls;
    std::function<void()> Wake;
};

TCallQueue& Queue() {
    static TCallQueue queue;
    return queue;
}

std::atomic<win::DWORD> mainThread{0};
std::atomic<win::HHOOK> installedHook{nullptr};

win::LRESULT SynchronizeHookProc(int code, win::WPARAM wParam, win::LPARAM lParam) {
    if (code == win::HC_ACTION) {
        try {
            CheckSynchronize();
        } catch (...) {
            win::MessageBeep(0xFFFFFFFF);
        }
    }
    return win::CallNextHookEx(installedHook.load(), code, wParam, lParam);
}

}  // namespace

bool IsMainThread() {
    return mainThread.load() == win::GetCurrentThreadId();
}

void Synchronize(const std::function<void()>& call) {
    const win::DWORD main = mainThread.load();
    // Waiting on the main thread itself would block the only thread that drains the queue, so such
    // a call runs directly.
    if (main == 0 || main == win::GetCurrentThreadId()) {
        call();
        return;
    }
    auto pending = std::make_shared<TPendingCall>();
    pending->Call = &call;
    TCallQueue& queue = Queue();
    std::function<void()> wake;
    {
        std::lock_guard lock(queue.Mutex);
        queue.Calls.push_back(pending);
        // The handler is copied under the lock and called after the lock is released.
        wake = queue.Wake;
    }
    if (wake) wake();
    std::unique_lock lock(queue.Mutex);
    queue.Finished.wait(lock, [&] { return pending->Done; });
    if (pending->Error) std::rethrow_exception(pending->Error);
}

bool CheckSynchronize() {
    TCallQueue& queue = Queue();
    bool ran = false;
    for (;;) {
        std::shared_ptr<TPendingCall> pending;
        {
            std::lock_guard lock(queue.Mutex);
            if (queue.Calls.empty()) return ran;
            pending = queue.Calls.front();
            queue.Calls.pop_front();
        }
        ran = true;
        try {
            (*pending->Call)();
        } catch (...) {
            pending->Error = std::current_exception();
        }
        {
            // Done is set under the mutex, so the waiter cannot test it, miss this change and then
            // sleep through the notification.
            std::lock_guard lock(queue.Mutex);
            pending->Done = true;
        }
        queue.Finished.notify_all();
    }
}

void SetWakeMainThread(std::function<void()> wake) {
    TCallQueue& queue = Queue();
    std::lock_guard lock(queue.Mutex);
    queue.Wake = std::move(wake);
}

TSynchronizeHook::TSynchronizeHook() {
    hook_ = win::SetWindowsHookEx(win::WH_GETMESSAGE, SynchronizeHookProc, nullptr,
                                  win::GetCurrentThreadId());
    installedHook.store(hook_);
    mainThread.store(win::GetCurrentThreadId());
}

TSynchronizeHook::~TSynchronizeHook() {
    if (hook_) (void)win::UnhookWindowsHookEx(hook_);
    installedHook.store(nullptr);
    mainThread.store(0);
}

}  // namespace fernlink
