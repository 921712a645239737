#pragma once

#include <string>

#include "fernlink/store/uUtilsDateTime.h"
#include "platform/mapi/filetime.h"
#include "platform/mime/local_date_time.h"

namespace fernlink {

// A UTC FILETIME as the civil local time of the machine's time zone at that moment; the zero
// date when it cannot be converted.
mime::LocalDateTime UtcToLocalDateTime(mapi::FILETIME utc);

// "YYYY-MM-DD hh:mm:ss", each field zero-padded to its width.
std::string FormatStartDateTime(const mime::LocalDateTime& value);

// A UTC date-time as a FILETIME without any zone conversion (0 outside what FILETIME holds).
mapi::FILETIME UtcDateTimeToFileTime(TDateTime value);

}  // namespace fernlink
