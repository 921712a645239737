#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gw {

inline constexpr char kDelimiter = '/';
// Prefix of the names under which other users' mailboxes appear.
inline constexpr std::string_view kOtherUsersPrefix = "user/";

// Whether `name` matches a LIST pattern: "*" matches any run of characters, "%" any run without
// the delimiter (MatchesListPattern, list_pattern.h, which states the bound on its time).
bool MatchesPattern(std::string_view name, std::string_view pattern);

// A mailbox name relative to its owner, with "INBOX" spelled in capitals when it is the first
// component in any letter case.
std::string CanonicalMailboxName(std::string_view name);

// Whether every component of `name` is a plain name: none empty, "." or "..".
bool PlainComponents(std::string_view name);

// Whether a name relative to its owner may be created: not empty, no empty, "." or ".."
// component, no wildcard or control characters, at most 1000 bytes.
bool ValidMailboxName(std::string_view name);

// The names of the ancestors of a name, outermost first ("a", "a/b" for "a/b/c").
std::vector<std::string> Ancestors(std::string_view name);

// Whether `name` is `root` or lies below it.
bool InSubtree(std::string_view name, std::string_view root);

}  // namespace gw
