#include "fernlink/imap/uIMAPAppendDate.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/win/filetime.h"

namespace fernlink {
namespace {

using namespace std::chrono;

constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Seconds east of UTC at the local time `local` (a wall-clock time read as if it were UTC).
long OffsetAt(sys_seconds local) {
    const win::FILETIME asIs = DateTimeToFileTime(false, TimePointToDateTime(local));
    win::FILETIME utc{};
    if (asIs != win::FILETIME{} && win::LocalFileTimeToFileTime(asIs, utc)) {
        const auto ticks = static_cast<long long>(win::FileTimeToUInt64(asIs)) -
                           static_cast<long long>(win::FileTimeToUInt64(utc));
        return static_cast<long>(ticks / 10'000'000);
    }
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    return localtime_r(&now, &parts) != nullptr ? parts.tm_gmtoff : 0;
}

}  // namespace

std::string FormatAppendDate(TDateTime localTime) {
    const sys_seconds local = floor<seconds>(DateTimeToTimePoint(localTime));
    const sys_days day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{local - day};
    const weekday dayOfWeek{day};

    const long offset = OffsetAt(local);
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %u %s %d %02ld:%02ld:%02ld %c%02ld%02ld",
                  kDays[dayOfWeek.c_encoding()], static_cast<unsigned>(date.day()),
                  kMonths[static_cast<unsigned>(date.month()) - 1], static_cast<int>(date.year()),
                  static_cast<long>(time.hours().count()),
                  static_cast<long>(time.minutes().count()),
                  static_cast<long>(time.seconds().count()), offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return text;
}

}  // namespace fernlink
