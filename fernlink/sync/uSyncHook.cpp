#include "fernlink/sync/uSyncHook.h"

#include <atomic>

namespace fernlink {

namespace {
std::atomic<TSyncHook*> installed{nullptr};
}

void SetSyncHook(TSyncHook* hook) {
    installed.store(hook);
}

void ReachSyncHook(TSyncHookPoint point) {
    if (TSyncHook* hook = installed.load()) hook->Reached(point);
}

}  // namespace fernlink
