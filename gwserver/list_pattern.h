#pragma once

#include <string_view>

namespace gw {

// Whether `name` matches a LIST pattern: "*" matches any run of characters, "%" any run without
// the delimiter `delimiter`.
//
// Time O(m + n * (d + 1)) and memory O(n + m) for a name of n bytes and a pattern of m, where d
// is the number of delimiters in the literal text of the longest part of the pattern between two
// "*" (none for "*", "%", "a/*", "*a*b"; 1 for "user/%"), and no part with more delimiters than
// the name is searched. Without such delimiters the time is linear: the parts between "*" are
// placed leftmost in turn (each at its earliest end), literal text is found with a KMP search,
// and a "%" gap never looks past the next delimiter. There is no backtracking over "*".
bool MatchesListPattern(std::string_view name, std::string_view pattern, char delimiter);

}  // namespace gw
