#include "platform/win/thread_id.h"

#include <unistd.h>

namespace win {

DWORD GetCurrentThreadId() {
    thread_local const DWORD id = static_cast<DWORD>(gettid());
    return id;
}

}  // namespace win
