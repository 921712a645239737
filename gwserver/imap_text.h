#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gw {

// A string as the server writes it: a quoted string, or a literal when it holds CR, LF, NUL or
// 8-bit bytes.
std::string QuoteString(std::string_view s);

// An astring: the bare atom when the text is a valid atom other than NIL, else QuoteString.
std::string AString(std::string_view s);

// A date and time with its zone offset, as INTERNALDATE carries it.
struct InternalDate {
    std::int64_t seconds = 0;  // since the epoch, UTC
    int offset_minutes = 0;    // east of UTC

    bool operator==(const InternalDate&) const = default;
};

// "dd-Mon-yyyy hh:mm:ss +zzzz" (the day space-padded to two characters).
std::string FormatInternalDate(const InternalDate& date);

// Parses the date-time of APPEND (the day may have one or two digits, or a leading space).
std::optional<InternalDate> ParseInternalDate(std::string_view text);

// The current time with the local zone offset.
InternalDate Now();

// A flag as the client sends it, in its canonical spelling: the system flags (\Seen, \Answered,
// \Flagged, \Deleted, \Draft) in any letter case, or a keyword atom. nullopt for other backslash
// flags (\Recent included) and for text that is not an atom.
std::optional<std::string> CanonicalFlag(std::string_view flag);

}  // namespace gw
