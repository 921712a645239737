#pragma once

namespace mime {

// A civil date and time in the machine's local time zone, to the second. The default value is the
// zero date of the system's date type: 30 December 1899, 00:00:00.
struct LocalDateTime {
    int Year = 1899;
    int Month = 12;  // 1..12
    int Day = 30;    // 1..31
    int Hour = 0;
    int Minute = 0;
    int Second = 0;

    bool operator==(const LocalDateTime&) const = default;

    // True when every field is in range and the day exists in its month (proleptic Gregorian).
    bool IsValid() const;

    // The day of the week, 0 = Sunday .. 6 = Saturday; for a valid value only.
    int DayOfWeek() const;

    // The current local time of the machine.
    static LocalDateTime Now();
};

// The machine's current offset from UTC in minutes (positive east of Greenwich).
int CurrentUtcOffsetMinutes();

}  // namespace mime
