#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/mapi/tnef/message.h"

namespace mapi::tnef {

// Windows code pages whose 8-bit text the store keeps as it is: the store's own (1252) and
// ASCII. 8-bit text of every other convertible page is converted to Unicode.
bool IsStoreCodePage(std::uint32_t code_page);

// Whether 8-bit text of this Windows code page can be converted: 1250 to 1258, 874, 932, 936,
// 949, 950, the ISO-8859 pages (28591 to 28599, 28603, 28605), UTF-8 (65001) and ASCII.
bool IsConvertibleCodePage(std::uint32_t code_page);

// 8-bit text of `code_page` as UTF-16; bytes that do not form a character of the page become
// U+FFFD. nullopt when the code page is not convertible.
std::optional<std::u16string> CodePageToUtf16(std::string_view text, std::uint32_t code_page);

// Turns every PT_STRING8 value of the message, its recipient rows and its attachments (not of
// embedded messages, which carry their own code page) into PT_UNICODE, read as `code_page`.
// Does nothing for the store's own code page; false (and nothing changed) when the code page
// is not convertible.
bool ConvertString8(Message& message, std::uint32_t code_page);

}  // namespace mapi::tnef
