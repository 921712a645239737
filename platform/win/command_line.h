#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win {

// Splits a command line into arguments by the documented Windows rules:
// - arguments are separated by blanks and tabs;
// - the program name (first argument) ends at the first blank or tab outside double quotes; its
//   quotes are removed and its backslashes are literal;
// - in the other arguments, double quotes group text with blanks into one argument and are removed;
//   2n backslashes before a double quote give n backslashes and the quote groups, 2n+1 give n
//   backslashes and a literal quote; "" inside a quoted part gives a literal quote; other
//   backslashes are literal.
std::vector<std::string> ParseCommandLine(std::string_view commandLine);

}  // namespace win
