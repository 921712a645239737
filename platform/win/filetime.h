#pragma once

#include <chrono>
#include <cstdint>
#include <ratio>

#include "platform/win/types.h"

namespace win {

// A point in time as 100-nanosecond intervals since 1601-01-01 00:00 UTC (or local time, for a
// "local file time"), split into two 32-bit halves as MAPI stores PT_SYSTIME values.
struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
    bool operator==(const FILETIME&) const = default;
};

using FileTimeTicks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using FileTimePoint = std::chrono::time_point<std::chrono::system_clock, FileTimeTicks>;

// 100-ns intervals from 1601-01-01 to 1970-01-01.
inline constexpr std::int64_t kFileTimeUnixEpoch = 116'444'736'000'000'000;

inline constexpr std::uint64_t FileTimeToUInt64(FILETIME ft) {
    return (std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
}
inline constexpr FILETIME FileTimeFromUInt64(std::uint64_t ticks) {
    return {static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// Conversions between a FILETIME read as UTC and the system clock.
inline constexpr FileTimePoint FileTimeToTimePoint(FILETIME ft) {
    return FileTimePoint(
        FileTimeTicks(static_cast<std::int64_t>(FileTimeToUInt64(ft)) - kFileTimeUnixEpoch));
}
inline constexpr FILETIME TimePointToFileTime(FileTimePoint point) {
    return FileTimeFromUInt64(
        static_cast<std::uint64_t>(point.time_since_epoch().count() + kFileTimeUnixEpoch));
}

// UTC to the local time of the TZ time zone and back, with the offset in force at that moment
// (the daylight-saving state of that date, not of today). False when the time is out of range.
bool FileTimeToLocalFileTime(FILETIME utc, FILETIME& local);
bool LocalFileTimeToFileTime(FILETIME local, FILETIME& utc);

}  // namespace win
