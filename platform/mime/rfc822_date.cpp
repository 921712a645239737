#include "platform/mime/rfc822_date.h"

#include <cstdio>
#include <cstdlib>

namespace mime {

std::string FormatRfc822Date(const LocalDateTime& date, int utcOffsetMinutes) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const LocalDateTime d = date.IsValid() ? date : LocalDateTime{};
    const int offset = std::abs(utcOffsetMinutes) % (100 * 60);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s, %d %s %04d %02d:%02d:%02d %c%02d%02d",
                  kDays[d.DayOfWeek()], d.Day, kMonths[d.Month - 1], d.Year, d.Hour, d.Minute,
                  d.Second, utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return buffer;
}

}  // namespace mime
