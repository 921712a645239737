#include "platform/win/clipboard.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/win/last_error.h"
#include "platform/win/thread_id.h"

namespace win {
namespace {

struct ClipboardState {
    std::mutex mutex;
    std::shared_ptr<ClipboardProvider> provider = std::make_shared<MemoryClipboard>();
    DWORD opened_by = 0;
    ClipboardContents pending;
    bool changed = false;
    std::map<std::string, UINT> formats;
    UINT next_format = 0xC000;
};

ClipboardState& State() {
    static ClipboardState state;
    return state;
}

// The caller holds the state's lock.
bool OpenHere(ClipboardState& state) {
    if (state.opened_by == GetCurrentThreadId()) return true;
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
}

}  // namespace

ClipboardContents MemoryClipboard::Read() {
    std::lock_guard lock(mutex_);
    return contents_;
}

void MemoryClipboard::Write(ClipboardContents contents) {
    std::lock_guard lock(mutex_);
    contents_ = std::move(contents);
}

std::shared_ptr<ClipboardProvider> SetClipboardProvider(
    std::shared_ptr<ClipboardProvider> provider) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (!provider) provider = std::make_shared<MemoryClipboard>();
    return std::exchange(state.provider, std::move(provider));
}

std::shared_ptr<ClipboardProvider> GetClipboardProvider() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.provider;
}

UINT RegisterClipboardFormat(std::string_view name) {
    if (name.empty()) return 0;
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto& state = State();
    std::lock_guard lock(state.mutex);
    auto [it, added] = state.formats.emplace(key, state.next_format);
    if (added) ++state.next_format;
    return it->second;
}

bool OpenClipboard(HWND) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    const DWORD thread = GetCurrentThreadId();
    if (state.opened_by != 0 && state.opened_by != thread) return false;
    if (state.opened_by == 0) {
        state.pending = state.provider->Read();
        state.changed = false;
    }
    state.opened_by = thread;
    return true;
}

bool CloseClipboard() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (!OpenHere(state)) return false;
    if (state.changed) state.provider->Write(std::move(state.pending));
    state.pending.clear();
    state.changed = false;
    state.opened_by = 0;
    return true;
}

bool EmptyClipboard() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (!OpenHere(state)) return false;
    state.pending.clear();
    state.changed = true;
    return true;
}

bool SetClipboardData(UINT format, ClipboardData data) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (!OpenHere(state)) return false;
    if ((format == CF_BITMAP) != std::holds_alternative<Bitmap>(data) || format == 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    state.pending[format] = std::move(data);
    state.changed = true;
    return true;
}

std::optional<ClipboardData> GetClipboardData(UINT format) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (!OpenHere(state)) return std::nullopt;
    auto it = state.pending.find(format);
    if (it == state.pending.end()) return std::nullopt;
    return it->second;
}

bool IsClipboardFormatAvailable(UINT format) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (state.opened_by != 0) return state.pending.count(format) != 0;
    return state.provider->Read().count(format) != 0;
}

}  // namespace win
