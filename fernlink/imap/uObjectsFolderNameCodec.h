#pragma once

#include <string>
#include <string_view>

// Server folder names spell characters outside printable ASCII in modified UTF-7 (RFC 3501). The
// plug-in's text is 8-bit: a byte from 0x80 to 0xFF stands for the Unicode character with the
// same number, so only characters up to U+00FF survive a trip through the codec.
namespace fernlink {

// Printable ASCII (0x20-0x7E) is copied, "&" becomes "&-", and each run of other bytes becomes
// "&", the Base64 of its UTF-16BE units with "," for "/" and no padding, and "-".
std::string EncodeFolderName(std::string_view text);

// The reverse, leniently: an "&" with no "-" anywhere after it is copied, "&-" gives "&", and a
// shifted run gives the low byte of each of its UTF-16 units (a character above U+00FF loses its
// high byte). A run that is not valid Base64 makes the whole input come back unchanged.
std::string DecodeFolderName(std::string_view text);

}  // namespace fernlink
