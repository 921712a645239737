#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace mapi::tnef {

// The 14-byte date of the legacy attributes (year, month, day, hour, minute, second, day of
// week, each 16 bits) as a FILETIME (100 ns since 1601-01-01 UTC); nullopt when it is not a
// valid date.
std::optional<std::int64_t> LegacyDateToFileTime(std::span<const std::uint8_t> data);

// A FILETIME as the 14-byte legacy date (whole seconds).
std::vector<std::uint8_t> FileTimeToLegacyDate(std::int64_t filetime);

}  // namespace mapi::tnef
