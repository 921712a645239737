#include "platform/win/window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/win/last_error.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/thread_id.h"

namespace win {
namespace {

struct Window {
    std::string class_name;
    std::string text;
    HWND parent = nullptr;
    RECT rect{};
    int id = 0;
    DWORD thread = 0;
    WindowProc proc;
    std::vector<HWND> children;
    bool destroying = false;
};

// Every live window by handle value. Handle values only grow, so a stale handle never finds a
// newer window.
struct WindowTable {
    std::mutex mutex;
    std::map<std::uintptr_t, std::shared_ptr<Window>> windows;
    std::uintptr_t next = 0x10000;
};

WindowTable& Table() {
    static WindowTable table;
    return table;
}

std::uintptr_t Key(HWND window) {
    return reinterpret_cast<std::uintptr_t>(window);
}

// The window, or nullptr with ERROR_INVALID_WINDOW_HANDLE. The caller holds the table's lock.
std::shared_ptr<Window> FindLocked(HWND window) {
    auto& table = Table();
    auto it = table.windows.find(Key(window));
    if (it == table.windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return it->second;
}

std::shared_ptr<Window> Find(HWND window) {
    std::lock_guard lock(Table().mutex);
    return FindLocked(window);
}

// The screen position of the window's client origin. The caller holds the table's lock.
POINT OriginLocked(std::shared_ptr<Window> window) {
    POINT origin{};
    while (window) {
        origin.x += window->rect.left;
        origin.y += window->rect.top;
        if (window->parent == nullptr) break;
        auto it = Table().windows.find(Key(window->parent));
        window = it == Table().windows.end() ? nullptr : it->second;
    }
    return origin;
}

int CopyText(const std::string& text, char* buffer, int max_count) {
    if (buffer == nullptr || max_count <= 0) return 0;
    const int count = std::min<int>(static_cast<int>(text.size()), max_count - 1);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(count));
    buffer[count] = '\0';
    return count;
}

void DestroyTree(HWND handle, bool notify_parent) {
    std::shared_ptr<Window> window;
    std::shared_ptr<Window> parent;
    {
        std::lock_guard lock(Table().mutex);
        window = FindLocked(handle);
        if (!window || window->destroying) return;
        window->destroying = true;
        if (window->parent != nullptr) {
            auto it = Table().windows.find(Key(window->parent));
            if (it != Table().windows.end()) parent = it->second;
        }
    }
    if (notify_parent && parent && !parent->destroying) {
        SendMessage(window->parent, WM_PARENTNOTIFY,
                    MAKEWPARAM(static_cast<WORD>(WM_DESTROY), static_cast<WORD>(window->id)),
                    reinterpret_cast<LPARAM>(handle));
    }
    SendMessage(handle, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        std::lock_guard lock(Table().mutex);
        children = window->children;
    }
    for (HWND child : children)
        DestroyTree(child, false);
    std::lock_guard lock(Table().mutex);
    Table().windows.erase(Key(handle));
    if (parent) std::erase(parent->children, handle);
}

}  // namespace

HWND CreateWindow(WindowSpec spec) {
    std::lock_guard lock(Table().mutex);
    std::shared_ptr<Window> parent;
    if (spec.parent != nullptr) {
        parent = FindLocked(spec.parent);
        if (!parent || parent->destroying) return nullptr;
    }
    auto window = std::make_shared<Window>();
    window->class_name = std::move(spec.class_name);
    window->text = std::move(spec.text);
    window->parent = spec.parent;
    window->rect = spec.rect;
    window->id = spec.id;
    window->thread = GetCurrentThreadId();
    window->proc = std::move(spec.proc);
    auto& table = Table();
    table.next += 4;
    HWND handle = reinterpret_cast<HWND>(table.next);
    table.windows.emplace(table.next, window);
    if (parent) parent->children.push_back(handle);
    return handle;
}

bool DestroyWindow(HWND window) {
    auto found = Find(window);
    if (!found) return false;
    if (found->thread != GetCurrentThreadId()) {
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return false;
    }
    DestroyTree(window, true);
    return true;
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) DestroyWindow(window);
    return 0;
}

bool IsWindow(HWND window) {
    std::lock_guard lock(Table().mutex);
    return Table().windows.count(Key(window)) != 0;
}

HWND GetParent(HWND window) {
    auto found = Find(window);
    return found ? found->parent : nullptr;
}

int GetDlgCtrlID(HWND window) {
    auto found = Find(window);
    return found ? found->id : 0;
}

DWORD GetWindowThreadId(HWND window) {
    auto found = Find(window);
    return found ? found->thread : 0;
}

std::vector<HWND> GetChildWindows(HWND window) {
    std::lock_guard lock(Table().mutex);
    auto found = FindLocked(window);
    return found ? found->children : std::vector<HWND>{};
}

int GetWindowText(HWND window, char* buffer, int max_count) {
    std::lock_guard lock(Table().mutex);
    auto found = FindLocked(window);
    if (!found) return CopyText({}, buffer, max_count);
    return CopyText(found->text, buffer, max_count);
}

int GetClassName(HWND window, char* buffer, int max_count) {
    std::lock_guard lock(Table().mutex);
    auto found = FindLocked(window);
    if (!found) return CopyText({}, buffer, max_count);
    return CopyText(found->class_name, buffer, max_count);
}

std::string WindowText(HWND window) {
    std::lock_guard lock(Table().mutex);
    auto found = FindLocked(window);
    return found ? found->text : std::string{};
}

std::string WindowClassName(HWND window) {
    std::lock_guard lock(Table().mutex);
    auto found = FindLocked(window);
    return found ? found->class_name : std::string{};
}

bool SetWindowText(HWND window, std::string_view text) {
    std::lock_guard lock(Table().mutex);
    auto found = FindLocked(window);
    if (!found) return false;
    found->text = std::string(text);
    return true;
}

bool GetWindowRect(HWND window, RECT& rect) {
    std::lock_guard lock(Table().mutex);
    auto found = FindLocked(window);
    if (!found) return false;
    const POINT origin = OriginLocked(found);
    rect = {origin.x, origin.y, origin.x + (found->rect.right - found->rect.left),
            origin.y + (found->rect.bottom - found->rect.top)};
    return true;
}

bool MoveWindow(HWND window, const RECT& rect) {
    std::lock_guard lock(Table().mutex);
    auto found = FindLocked(window);
    if (!found) return false;
    found->rect = rect;
    return true;
}

bool ScreenToClient(HWND window, POINT& point) {
    std::lock_guard lock(Table().mutex);
    auto found = FindLocked(window);
    if (!found) return false;
    const POINT origin = OriginLocked(found);
    point.x -= origin.x;
    point.y -= origin.y;
    return true;
}

bool ClientToScreen(HWND window, POINT& point) {
    std::lock_guard lock(Table().mutex);
    auto found = FindLocked(window);
    if (!found) return false;
    const POINT origin = OriginLocked(found);
    point.x += origin.x;
    point.y += origin.y;
    return true;
}

HWND FindWindow(std::string_view class_name, std::string_view text) {
    std::lock_guard lock(Table().mutex);
    for (const auto& [key, window] : Table().windows) {
        if (window->parent == nullptr && !window->destroying && window->class_name == class_name &&
            (text.empty() || window->text == text)) {
            return reinterpret_cast<HWND>(key);
        }
    }
    return nullptr;
}

namespace detail {

WindowProc ProcedureOf(HWND window) {
    auto found = Find(window);
    if (!found) return {};
    if (!found->proc) return DefWindowProc;
    return found->proc;
}

}  // namespace detail

}  // namespace win
