/*
 * Keeps one process-wide hook pointer that the engine's call points consult; with none installed,
 * reaching a point does nothing and no write is refused.
 */
#include "fernlink/sync/uSyncHook.h"

#include <array>
#include <atomic>

namespace fernlink {

namespace {

std::atomic<TSyncHook*> installed{nullptr};

// Indexed by the enum's value, so the order must stay that of TSyncHookPoint; SyncHookPointNamed
// returns the index of the matching name as the point.
constexpr std::array<std::string_view, kSyncHookPointCount> kNames{
    "before-store-save",
    "store-saved",
    "before-log-save",
    "log-saved",
    "before-recovery-line",
    "recovery-line",
    "before-local-delete",
    "local-deleted",
    "before-append",
    "append-answered",
    "append",
    "before-flag",
    "deleted",
    "before-expunge",
    "expunged",
};

}  // namespace

std::string_view SyncHookPointName(TSyncHookPoint point) {
    return kNames[static_cast<std::size_t>(point)];
}

std::optional<TSyncHookPoint> SyncHookPointNamed(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<TSyncHookPoint>(i);
    return std::nullopt;
}

TSyncHookPoint SyncHookPointAt(int index) {
    return static_cast<TSyncHookPoint>(index);
}

void SetSyncHook(TSyncHook* hook) {
    installed.store(hook);
}

void ReachSyncHook(TSyncHookPoint point) {
    // A single load per call, so the hook tested is the hook called.
    if (TSyncHook* hook = installed.load()) hook->Reached(point);
}

bool SyncHookRefusesWrite(TSyncHookPoint point) {
    TSyncHook* hook = installed.load();
    return hook && hook->RefuseWrite(point);
}

}  // namespace fernlink
