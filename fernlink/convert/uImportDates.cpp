/*
 * Converts between FILETIME values and the civil date-time fields the MIME layer uses, and formats
 * a start time as text. The local conversion goes through the platform's time-zone routine, then
 * splits the tick count into calendar fields with std::chrono.
 */
#include "fernlink/convert/uImportDates.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "platform/win/filetime.h"

namespace fernlink {

mime::LocalDateTime UtcToLocalDateTime(mapi::FILETIME utc) {
    using namespace std::chrono;
    win::FILETIME local;
    if (!win::FileTimeToLocalFileTime(win::FileTimeFromUInt64(utc.Ticks()), local)) return {};
    // FILETIME counts 100-ns ticks, so dividing by 10,000,000 gives whole seconds and drops the
    // fraction.
    const auto seconds = static_cast<std::int64_t>(win::FileTimeToUInt64(local) / 10'000'000);
    // Seconds since 1601-01-01, read as a civil time.
    constexpr sys_days kFileTimeEpoch = sys_days(1601y / January / 1);
    const sys_seconds point = kFileTimeEpoch + std::chrono::seconds(seconds);
    // The day is floored and the time of day is the remainder; for example, 90061 seconds after
    // the epoch gives day two, 01:01:01.
    const sys_days day = floor<days>(point);
    const year_month_day ymd(day);
    const hh_mm_ss<std::chrono::seconds> time(point - day);
    mime::LocalDateTime result;
    result.Year = static_cast<int>(ymd.year());
    result.Month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    result.Day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    result.Hour = static_cast<int>(time.hours().count());
    result.Minute = static_cast<int>(time.minutes().count());
    result.Second = static_cast<int>(time.seconds().count());
    return result;
}

std::string FormatStartDateTime(const mime::LocalDateTime& value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", value.Year, value.Month,
                  value.Day, value.Hour, value.Minute, value.Second);
    return text;
}

mapi::FILETIME UtcDateTimeToFileTime(TDateTime value) {
    return mapi::FILETIME::FromTicks(win::FileTimeToUInt64(DateTimeToFileTime(false, value)));
}

}  // namespace fernlink
