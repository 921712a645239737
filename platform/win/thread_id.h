#pragma once

#include "platform/win/types.h"

namespace win {

// The calling thread's identifier (the kernel's thread id): what thread hooks and the per-thread
// message queues are keyed by. Never 0.
DWORD GetCurrentThreadId();

}  // namespace win
