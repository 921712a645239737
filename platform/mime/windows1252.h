#pragma once

#include <string>
#include <string_view>

namespace mime {

// UTF-8 text in the store's 8-bit code page (Windows-1252). Every character that the code page
// cannot hold, and every malformed UTF-8 sequence, becomes "?".
std::string Utf8ToWindows1252(std::string_view utf8);

// Windows-1252 text as UTF-8. The five bytes the code page leaves undefined map to the C1 control
// characters of the same value, as Windows does.
std::string Windows1252ToUtf8(std::string_view text);

// True when the text is well-formed UTF-8 (ASCII included).
bool IsValidUtf8(std::string_view text);

}  // namespace mime
