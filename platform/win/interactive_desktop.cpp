#include "platform/win/interactive_desktop.h"

#include <atomic>

namespace win {
namespace {

std::atomic<bool> desktopInteractive{true};

}  // namespace

bool IsDesktopInteractive() {
    return desktopInteractive.load();
}

void SetDesktopInteractive(bool interactive) {
    desktopInteractive.store(interactive);
}

}  // namespace win
