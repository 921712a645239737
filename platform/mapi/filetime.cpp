#include "platform/mapi/filetime.h"

#include <chrono>

namespace mapi {

FILETIME FileTimeNow() {
    // 1601-01-01 lies 11644473600 seconds before the Unix epoch.
    constexpr std::uint64_t kEpochDifference = 11644473600ull * 10'000'000ull;
    auto since_unix = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    auto ticks = static_cast<std::uint64_t>(since_unix.count() / 100);
    return FILETIME::FromTicks(ticks + kEpochDifference);
}

}  // namespace mapi
