#pragma once

#include <string>

#include "platform/mime/local_date_time.h"

namespace mime {

// The date in the RFC 822 form the writer uses: "Thu, 5 Jun 2003 10:00:00 +0200" (day of the month
// without a leading zero, four-digit year, two-digit time fields, the offset as sign and four
// digits). An invalid date is written as the zero date.
std::string FormatRfc822Date(const LocalDateTime& date, int utcOffsetMinutes);

}  // namespace mime
