#pragma once

#include <chrono>
#include <thread>

namespace win {

// Suspends the calling thread for at least `duration`.
inline void Sleep(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

}  // namespace win
