#pragma once

#include <string>
#include <string_view>
#include <vector>

// Content transfer encodings used by the writer.
namespace mime {

// Base64 of `data` (RFC 2045 alphabet, "=" padding) without line breaks.
std::string Base64Encode(std::string_view data);

// Quoted-printable (RFC 2045) of text given as lines: each line is encoded on its own and broken
// with soft line breaks so that no output line exceeds 76 characters. A CR or LF inside a line, "="
// and every byte outside printable ASCII is written as =XX, as is a blank or tab at a line's end.
std::vector<std::string> QuotedPrintableEncode(const std::vector<std::string>& lines);

}  // namespace mime
