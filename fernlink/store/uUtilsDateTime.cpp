#include "fernlink/store/uUtilsDateTime.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>

namespace fernlink {
namespace {

using namespace std::chrono;

constexpr std::int64_t kMsPerDay = 86'400'000;
constexpr sys_days kDateTimeEpoch = sys_days(1899y / December / 30);

bool IsSpace(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string_view Trim(std::string_view s) {
    s = TrimLeft(s);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// The next blank-separated word after leading blanks; `s` keeps what follows the separator.
std::string_view NextWord(std::string_view& s) {
    s = TrimLeft(s);
    std::size_t end = 0;
    while (end < s.size() && !IsBlank(s[end]))
        ++end;
    const std::string_view word = s.substr(0, end);
    s.remove_prefix(end < s.size() ? end + 1 : end);
    return word;
}

// An optional sign and decimal digits, nothing else; nothing when the text is no such number.
std::optional<long> ToNumber(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    long value = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
        if (value > 100'000'000) return std::nullopt;  // far beyond any field of a date
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

std::string Upper(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

std::optional<std::int64_t> ParseToMillis(std::string_view s) {
    static constexpr std::array<std::string_view, 7> kDays = {"SUN", "MON", "TUE", "WED",
                                                              "THU", "FRI", "SAT"};
    static constexpr std::array<std::string_view, 12> kMonths = {
        "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

    if (s.size() >= 3) {
        const std::string head = Upper(s.substr(0, 3));
        for (auto name : kDays) {
            if (head != name) continue;
            std::size_t blank = 0;
            while (blank < s.size() && !IsBlank(s[blank]))
                ++blank;
            s.remove_prefix(blank < s.size() ? blank + 1 : blank);
            break;
        }
    }

    const long dayNumber = ToNumber(NextWord(s)).value_or(1);
    const std::string monthName = Upper(NextWord(s));
    unsigned monthNumber = 0;
    for (unsigned m = 0; m < kMonths.size(); ++m) {
        if (monthName == kMonths[m]) monthNumber = m + 1;
    }
    if (monthNumber == 0) return std::nullopt;
    long yearNumber = ToNumber(NextWord(s)).value_or(1900);
    if (yearNumber < 80) {
        yearNumber += 2000;
    } else if (yearNumber < 100) {
        yearNumber += 1900;
    }
    if (yearNumber < 1 || yearNumber > 9999 || dayNumber < 1 || dayNumber > 31) return std::nullopt;
    const year_month_day date{year(static_cast<int>(yearNumber)), month(monthNumber),
                              day(static_cast<unsigned>(dayNumber))};
    if (!date.ok()) return std::nullopt;
    std::int64_t millis = (sys_days(date) - kDateTimeEpoch).count() * kMsPerDay;

    if (s.find(':') != std::string_view::npos) {
        std::string_view time = NextWord(s);
        const auto first = time.find(':');
        const std::string_view hours = time.substr(0, first);
        time = first == std::string_view::npos ? std::string_view{} : time.substr(first + 1);
        const auto second = time.find(':');
        const std::string_view minutes = time.substr(0, second);
        const std::string_view seconds =
            second == std::string_view::npos ? std::string_view{} : time.substr(second + 1);
        const long h = ToNumber(hours).value_or(0);
        const long m = ToNumber(minutes).value_or(0);
        const long sec = ToNumber(seconds).value_or(0);
        if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59) return std::nullopt;
        millis += ((h * 60 + m) * 60 + sec) * 1000;
    }

    std::string_view zone = TrimLeft(s);
    while (!zone.empty() && !std::isdigit(static_cast<unsigned char>(zone.back()))) {
        zone.remove_suffix(1);
    }
    if (zone.size() > 2) {
        const auto zoneHours = ToNumber(zone.substr(0, zone.size() - 2));
        const auto zoneMinutes = ToNumber(zone.substr(zone.size() - 2));
        if (zoneHours && zoneMinutes) {
            // The minutes take the sign of the hours, also of "-00" in a zone such as -0030.
            const bool west = zone.front() == '-';
            const long offset = *zoneHours * 60 + (west ? -*zoneMinutes : *zoneMinutes);
            millis -= static_cast<std::int64_t>(offset) * 60'000;
        }
    }
    return millis;
}

TDateTime MillisToDateTime(std::int64_t millis) {
    std::int64_t days = millis / kMsPerDay;
    std::int64_t rest = millis % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    const double fraction = static_cast<double>(rest) / kMsPerDay;
    return TDateTime{days >= 0 ? days + fraction : days - fraction};
}

// Far beyond any date the plug-in handles, and small enough to count in milliseconds.
constexpr double kDayLimit = 1e8;

std::int64_t DateTimeToMillis(TDateTime value) {
    const double clamped =
        std::isnan(value.Value) ? 0.0 : std::clamp(value.Value, -kDayLimit, kDayLimit);
    const double days = std::trunc(clamped);
    const double fraction = std::fabs(clamped - days);
    return static_cast<std::int64_t>(days) * kMsPerDay +
           static_cast<std::int64_t>(std::llround(fraction * kMsPerDay));
}

}  // namespace

TDateTime TimePointToDateTime(DateTimeMillis point) {
    return MillisToDateTime((point - time_point_cast<milliseconds>(kDateTimeEpoch)).count());
}

DateTimeMillis DateTimeToTimePoint(TDateTime value) {
    return time_point_cast<milliseconds>(kDateTimeEpoch) + milliseconds(DateTimeToMillis(value));
}

TDateTime ParseRFC822Date(std::string_view text) {
    const std::string_view trimmed = Trim(text);
    if (trimmed.empty()) return {};
    const auto millis = ParseToMillis(trimmed);
    return millis ? MillisToDateTime(*millis) : TDateTime{};
}

TDateTime FileTimeToDateTime(win::FILETIME fileTime, bool toLocal) {
    if (toLocal) {
        win::FILETIME local{};
        if (win::FileTimeToLocalFileTime(fileTime, local)) fileTime = local;
    }
    // Cut toward the past, as a conversion through SYSTEMTIME keeps whole milliseconds.
    return TimePointToDateTime(
        std::chrono::floor<milliseconds>(win::FileTimeToTimePoint(fileTime)));
}

win::FILETIME DateTimeToFileTime(bool fromLocal, TDateTime value) {
    // Checked in milliseconds: far dates would overflow the 100 ns ticks.
    const DateTimeMillis point = DateTimeToTimePoint(value);
    if (point < sys_days(1601y / January / 1) || point >= sys_days(10000y / January / 1)) return {};
    win::FILETIME result = win::TimePointToFileTime(win::FileTimePoint(point));
    if (fromLocal) {
        win::FILETIME utc{};
        if (win::LocalFileTimeToFileTime(result, utc)) result = utc;
    }
    return result;
}

}  // namespace fernlink
