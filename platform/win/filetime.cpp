#include "platform/win/filetime.h"

#include <cerrno>
#include <ctime>

namespace win {
namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;

// Splits ticks since 1601 into whole Unix seconds and the ticks below a second.
void Split(FILETIME ft, std::int64_t& seconds, std::int64_t& rest) {
    const std::int64_t ticks = static_cast<std::int64_t>(FileTimeToUInt64(ft)) - kFileTimeUnixEpoch;
    seconds = ticks / kTicksPerSecond;
    rest = ticks % kTicksPerSecond;
    if (rest < 0) {
        rest += kTicksPerSecond;
        --seconds;
    }
}

FILETIME Join(std::int64_t seconds, std::int64_t rest) {
    return FileTimeFromUInt64(
        static_cast<std::uint64_t>(seconds * kTicksPerSecond + rest + kFileTimeUnixEpoch));
}

}  // namespace

bool FileTimeToLocalFileTime(FILETIME utc, FILETIME& local) {
    std::int64_t seconds = 0;
    std::int64_t rest = 0;
    Split(utc, seconds, rest);
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (localtime_r(&when, &parts) == nullptr) return false;
    local = Join(seconds + parts.tm_gmtoff, rest);
    return true;
}

bool LocalFileTimeToFileTime(FILETIME local, FILETIME& utc) {
    std::int64_t seconds = 0;
    std::int64_t rest = 0;
    Split(local, seconds, rest);
    // Read the local wall-clock time as if it were UTC to get its fields, then let mktime find the
    // offset that applied then.
    const std::time_t wall = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (gmtime_r(&wall, &parts) == nullptr) return false;
    parts.tm_isdst = -1;
    errno = 0;
    const std::time_t when = mktime(&parts);
    if (when == static_cast<std::time_t>(-1) && errno != 0) return false;
    utc = Join(when, rest);
    return true;
}

}  // namespace win
