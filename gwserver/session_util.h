#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gwserver/command_parser.h"

namespace gw {

// The text of an atom or string argument; nullopt for a list.
std::optional<std::string> AStr(const Token& token);

std::string Upper(std::string_view s);

// The text with control and 8-bit bytes written as \xNN, for log lines.
std::string Printable(std::string_view s);

// Words joined with single spaces.
std::string Join(const std::vector<std::string>& words);

// A flags column value ("\Seen \Deleted") as a set and back.
std::set<std::string> SplitFlags(std::string_view flags);
std::string JoinFlags(const std::set<std::string>& flags);
bool HasFlag(std::string_view flags, std::string_view flag);

}  // namespace gw
