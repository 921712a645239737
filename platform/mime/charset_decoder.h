#pragma once

#include <string>
#include <string_view>

namespace mime {

// Text in the named character set as Windows-1252 ("?" for what the code page cannot hold).
// Undeclared text ("", "us-ascii") is read as UTF-8 when it is valid UTF-8 and as Windows-1252
// otherwise; "iso-8859-1" is read as Windows-1252, as mail clients write it. An unknown character
// set is treated like undeclared text; malformed input bytes become "?".
std::string DecodeToWindows1252(std::string_view bytes, std::string_view charset);

// The same decoding to UTF-8, so that text of any character set GMime knows survives whole.
std::string DecodeToUtf8(std::string_view bytes, std::string_view charset);

}  // namespace mime
