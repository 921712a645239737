#pragma once

#include <string>
#include <string_view>

namespace mapi {

// Text conversions between the forms a string property can take: PT_STRING8 is Windows-1252,
// PT_UNICODE is UTF-16; callers on Linux mostly hold UTF-8.

// Every byte maps to a character; the five bytes Windows-1252 leaves undefined map to the C1
// control characters of the same value.
std::u16string Cp1252ToUtf16(std::string_view text);
// Characters outside Windows-1252 become "?".
std::string Utf16ToCp1252(std::u16string_view text);

// Invalid UTF-8 sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

std::string Cp1252ToUtf8(std::string_view text);
std::string Utf8ToCp1252(std::string_view text);

// Folds letters of Latin-1 and ASCII to lower case, for case-insensitive comparison of texts.
char16_t FoldCase(char16_t c);

}  // namespace mapi
