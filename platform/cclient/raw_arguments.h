#pragma once

// Arguments that go into a command unquoted (sequence sets, flag lists, body sections) come from
// the caller as text; they are parsed and checked here so that no caller text can add to or end a
// command.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cclient/result.h"

namespace cclient {

// A sequence set such as "1:5,7,9:*"; "*" is kept as UINT32_MAX.
struct SequenceSet {
    std::vector<std::pair<uint32_t, uint32_t>> ranges;  // low <= high

    bool Contains(uint32_t n) const;
    // The canonical text of the set, fit for a command.
    std::string ToString() const;
    bool operator==(const SequenceSet&) const = default;
};

Result<SequenceSet> ParseSequenceSet(std::string_view text);

// Space-separated flags, optionally in parentheses: "\Seen \Deleted", "($Label1)". Each is a
// system flag (backslash and atom) or a keyword (atom). An empty text gives no flags.
Result<std::vector<std::string>> ParseFlagList(std::string_view text);

// "(flag flag ...)"
std::string FormatFlagList(const std::vector<std::string>& flags);

// A body section for BODY[...]: empty (the whole message), part numbers and the words HEADER,
// TEXT, MIME ("1.2", "HEADER", "2.TEXT"). Returned upper-cased.
Result<std::string> ParseSection(std::string_view text);

}  // namespace cclient
