#pragma once

#include <string>
#include <string_view>
#include <vector>

// Small text helpers shared by the writer and the reader.
namespace mime {

// ASCII letters compared in any case; other bytes must match exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);

// Splits at CR LF and at a bare LF. A line end at the very end gives no extra empty line, so
// "a\r\nb\r\n" and "a\r\nb" both give {"a", "b"}, and "" gives no lines.
std::vector<std::string> SplitLines(std::string_view text);

// The lines joined with `separator` between them.
std::string JoinLines(const std::vector<std::string>& lines, std::string_view separator);

// The text without leading and trailing blanks, tabs, CRs and LFs.
std::string_view TrimBlanks(std::string_view text);

}  // namespace mime
