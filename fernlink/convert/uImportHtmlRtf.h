#pragma once

#include <string>
#include <string_view>

namespace fernlink {

// HTML text wrapped as RTF that declares its HTML origin ("{\rtf1\ansi\fromhtml1 " ... "}"): tabs
// become blanks, backslashes and braces are escaped, and a line break that follows a word gets a
// blank before its CR LF, so that words on both sides stay apart once RTF drops the break.
std::string HtmlToEncapsulatedRtf(std::string_view html);

}  // namespace fernlink
