#pragma once

#include <string>

#include "fernlink/store/uUtilsDateTime.h"

namespace fernlink {

// The RFC 822 date text AppendMessage gives the server for a local date-time:
// "Tue, 4 Mar 2003 10:00:00 +0100" (English day and month abbreviations, day without leading
// zero, the offset from UTC in force at that local time). A time the time zone rules cannot place
// takes today's offset. Seconds are cut, not rounded.
std::string FormatAppendDate(TDateTime localTime);

}  // namespace fernlink
