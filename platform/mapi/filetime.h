#pragma once

#include <compare>
#include <cstdint>

namespace mapi {

// A point in time as 100-nanosecond intervals since 1601-01-01 UTC, split in two 32-bit halves
// (the value of PT_SYSTIME properties).
struct FILETIME {
    std::uint32_t dwLowDateTime = 0;
    std::uint32_t dwHighDateTime = 0;

    constexpr std::uint64_t Ticks() const {
        return static_cast<std::uint64_t>(dwHighDateTime) << 32 | dwLowDateTime;
    }
    static constexpr FILETIME FromTicks(std::uint64_t ticks) {
        return {static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
    }

    friend constexpr bool operator==(const FILETIME& a, const FILETIME& b) {
        return a.Ticks() == b.Ticks();
    }
    friend constexpr std::strong_ordering operator<=>(const FILETIME& a, const FILETIME& b) {
        return a.Ticks() <=> b.Ticks();
    }
};

// -1, 0 or 1 as `a` is earlier than, equal to or later than `b`.
constexpr int CompareFileTime(const FILETIME& a, const FILETIME& b) {
    return a.Ticks() < b.Ticks() ? -1 : a.Ticks() > b.Ticks() ? 1 : 0;
}

// The current time of the system clock, UTC.
FILETIME FileTimeNow();

}  // namespace mapi
