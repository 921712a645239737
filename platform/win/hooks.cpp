#include "platform/win/hooks.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/win/last_error.h"
#include "platform/win/thread_id.h"

namespace win {
namespace {

struct Hook {
    HHOOK handle = nullptr;
    int id = 0;
    HOOKPROC proc = nullptr;
    DWORD thread = 0;
};

struct HookTable {
    std::mutex mutex;
    std::vector<Hook> hooks;  // newest first
    std::uintptr_t next = 0x20000;
};

HookTable& Table() {
    static HookTable table;
    return table;
}

// The chains running on this thread (a hook may send a message, which runs a chain again); each
// is the list of hooks installed when it started.
thread_local std::vector<std::vector<HHOOK>> t_running;

HOOKPROC ProcOf(HHOOK handle) {
    std::lock_guard lock(Table().mutex);
    for (const auto& hook : Table().hooks) {
        if (hook.handle == handle) return hook.proc;
    }
    return nullptr;
}

// Calls the first still-installed hook of `chain` from position `from` on.
LRESULT CallFrom(const std::vector<HHOOK>& chain, std::size_t from, int code, WPARAM wParam,
                 LPARAM lParam) {
    for (std::size_t i = from; i < chain.size(); ++i) {
        if (HOOKPROC proc = ProcOf(chain[i])) return proc(code, wParam, lParam);
    }
    return 0;
}

}  // namespace

HHOOK SetWindowsHookEx(int id, HOOKPROC proc, HINSTANCE, DWORD thread_id) {
    if (id != WH_GETMESSAGE && id != WH_CALLWNDPROC) {
        SetLastError(ERROR_INVALID_HOOK_FILTER);
        return nullptr;
    }
    if (thread_id == 0) {
        SetLastError(ERROR_HOOK_NEEDS_HMOD);
        return nullptr;
    }
    if (proc == nullptr) {
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return nullptr;
    }
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    table.next += 4;
    HHOOK handle = reinterpret_cast<HHOOK>(table.next);
    table.hooks.insert(table.hooks.begin(), Hook{handle, id, proc, thread_id});
    return handle;
}

bool UnhookWindowsHookEx(HHOOK hook) {
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    auto it = std::find_if(table.hooks.begin(), table.hooks.end(),
                           [&](const Hook& entry) { return entry.handle == hook; });
    if (it == table.hooks.end()) {
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return false;
    }
    table.hooks.erase(it);
    return true;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    for (auto chain = t_running.rbegin(); chain != t_running.rend(); ++chain) {
        auto at = std::find(chain->begin(), chain->end(), hook);
        if (at == chain->end()) continue;
        // Copy: the hook called next may start a nested chain, which grows t_running.
        const std::vector<HHOOK> running = *chain;
        return CallFrom(running, static_cast<std::size_t>(at - chain->begin()) + 1, code, wParam,
                        lParam);
    }
    return 0;
}

namespace detail {

LRESULT RunHooks(int id, int code, WPARAM wParam, LPARAM lParam) {
    std::vector<HHOOK> chain;
    {
        std::lock_guard lock(Table().mutex);
        const DWORD thread = GetCurrentThreadId();
        for (const auto& hook : Table().hooks) {
            if (hook.id == id && hook.thread == thread) chain.push_back(hook.handle);
        }
    }
    if (chain.empty()) return 0;
    t_running.push_back(chain);
    struct Pop {
        ~Pop() { t_running.pop_back(); }
    } pop;
    return CallFrom(chain, 0, code, wParam, lParam);
}

}  // namespace detail

}  // namespace win
