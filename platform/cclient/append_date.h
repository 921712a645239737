#pragma once

// The date argument of APPEND. Callers hand over an RFC 822 date ("Tue, 4 Mar 2003 10:00:00
// +0100"); the command needs the IMAP date-time form ("04-Mar-2003 10:00:00 +0100").

#include <string>
#include <string_view>

#include "platform/cclient/result.h"

namespace cclient {

// Converts an RFC 822 date (day name optional, seconds optional, numeric zone or one of UT, GMT,
// Z, EST, EDT, CST, CDT, MST, MDT, PST, PDT; two-digit years as RFC 2822 reads them) or an IMAP
// date-time to the IMAP date-time form. Anything else, or an impossible field, is an error.
Result<std::string> ToImapDateTime(std::string_view date);

}  // namespace cclient
