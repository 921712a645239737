#pragma once

#include <chrono>
#include <compare>
#include <string_view>

#include "platform/win/filetime.h"

namespace fernlink {

// A date and time as the plug-in keeps it: days since 1899-12-30 00:00 as a double, the fraction
// being the time of day. 0 doubles as "no date" (ParseRFC822Date gives it for unreadable text).
// Before 1899-12-30 the day count is negative and the fraction still counts forward from the
// start of that day: -1.25 is 1899-12-29 06:00. Timed-sync schedules store this form, and the
// plug-in computes with it (now + minutes/60/24), so the type keeps it rather than a chrono type.
struct TDateTime {
    double Value = 0;
    auto operator<=>(const TDateTime&) const = default;
};

using DateTimeMillis = std::chrono::sys_time<std::chrono::milliseconds>;

// Conversions with the system clock's time line, to the nearest millisecond. A value beyond
// 100 million days either way counts as that limit; NaN counts as 0.
TDateTime TimePointToDateTime(DateTimeMillis point);
DateTimeMillis DateTimeToTimePoint(TDateTime value);

// Parses an RFC 822 date ("Thu, 13 Mar 2003 14:05:00 +0100") into UTC by the plug-in's lenient
// rules: a missing day is 1, a missing year 1900, two-digit years below 80 are 20xx and from 80 on
// 19xx, a missing time is midnight, a zone without digits (a name such as GMT) adds nothing.
// Gives 0 when the text is empty, the month is not a three-letter English name, or the date or the
// time is not a valid one.
TDateTime ParseRFC822Date(std::string_view text);

// FILETIME to date-time; with `toLocal`, the time is first converted from UTC to local time.
// Precision is cut to the millisecond.
TDateTime FileTimeToDateTime(win::FILETIME fileTime, bool toLocal);

// Date-time to FILETIME; with `fromLocal`, the result is then converted from local time to UTC.
// A date before 1601 (which FILETIME cannot hold) or after 9999 gives 0.
win::FILETIME DateTimeToFileTime(bool fromLocal, TDateTime value);

}  // namespace fernlink
