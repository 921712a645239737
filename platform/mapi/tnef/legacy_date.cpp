#include "platform/mapi/tnef/legacy_date.h"

#include "platform/mapi/tnef/byte_cursor.h"

namespace mapi::tnef {
namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDays = 134774;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

}  // namespace

std::optional<std::int64_t> LegacyDateToFileTime(std::span<const std::uint8_t> data) {
    ByteReader in(data);
    std::uint16_t year, month, day, hour, minute, second;
    if (!in.U16(year) || !in.U16(month) || !in.U16(day) || !in.U16(hour) || !in.U16(minute) ||
        !in.U16(second)) {
        return std::nullopt;
    }
    // FILETIME ends in the year 30828: a later year would overflow the tick count.
    if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 || day > 31 ||
        hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    const std::int64_t days = DaysFromCivil(year, month, day) + kEpochDays;
    const std::int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    return seconds * kTicksPerSecond;
}

std::vector<std::uint8_t> FileTimeToLegacyDate(std::int64_t filetime) {
    if (filetime < 0) filetime = 0;
    const std::int64_t seconds = filetime / kTicksPerSecond;
    const std::int64_t days = seconds / 86400;
    const std::int64_t rest = seconds % 86400;
    std::int64_t y;
    unsigned m, d;
    CivilFromDays(days - kEpochDays, y, m, d);
    // 1601-01-01 was a Monday.
    const auto weekday = static_cast<std::uint16_t>((days + 1) % 7);
    std::vector<std::uint8_t> out;
    ByteWriter w(out);
    w.U16(static_cast<std::uint16_t>(y));
    w.U16(static_cast<std::uint16_t>(m));
    w.U16(static_cast<std::uint16_t>(d));
    w.U16(static_cast<std::uint16_t>(rest / 3600));
    w.U16(static_cast<std::uint16_t>(rest / 60 % 60));
    w.U16(static_cast<std::uint16_t>(rest % 60));
    w.U16(weekday);
    return out;
}

}  // namespace mapi::tnef
