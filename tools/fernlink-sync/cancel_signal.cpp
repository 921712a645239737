#include "tools/fernlink-sync/cancel_signal.h"

#include <signal.h>

#include <atomic>

namespace fernlink::synccli {

namespace {

std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnSignal(int) {
    requested.store(true);
}

}  // namespace

void InstallCancelSignals() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Restarted system calls keep the server connection undisturbed; SA_RESETHAND lets a second
    // Ctrl-C end a run that does not stop soon enough.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool CancelRequested() {
    return requested.load();
}

}  // namespace fernlink::synccli
