#include "gwserver/imap_text.h"

#include <strings.h>

#include <array>
#include <cctype>
#include <ctime>

namespace gw {
namespace {

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsAtomChar(unsigned char c) {
    if (c <= 0x20 || c >= 0x7f) return false;
    switch (c) {
        case '(':
        case ')':
        case '{':
        case '"':
        case '\\':
        case '%':
        case '*':
        case ']':
            return false;
        default:
            return true;
    }
}

// Days since the epoch of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

std::string QuoteString(std::string_view s) {
    bool literal = false;
    for (unsigned char c : s)
        if (c == '\r' || c == '\n' || c == 0 || c >= 0x80) literal = true;
    if (literal) return "{" + std::to_string(s.size()) + "}\r\n" + std::string(s);
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string AString(std::string_view s) {
    bool atom = !s.empty() && strncasecmp(std::string(s).c_str(), "NIL", 4) != 0;
    for (unsigned char c : s)
        if (!IsAtomChar(c)) atom = false;
    return atom ? std::string(s) : QuoteString(s);
}

std::string FormatInternalDate(const InternalDate& date) {
    std::time_t local = static_cast<std::time_t>(date.seconds + date.offset_minutes * 60);
    std::tm tm{};
    gmtime_r(&local, &tm);
    int off = date.offset_minutes;
    char sign = off < 0 ? '-' : '+';
    if (off < 0) off = -off;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%2d-%s-%04d %02d:%02d:%02d %c%02d%02d", tm.tm_mday,
                  kMonths[static_cast<std::size_t>(tm.tm_mon)], tm.tm_year + 1900, tm.tm_hour,
                  tm.tm_min, tm.tm_sec, sign, off / 60, off % 60);
    return buf;
}

std::optional<InternalDate> ParseInternalDate(std::string_view t) {
    if (!t.empty() && t[0] == ' ') t.remove_prefix(1);
    auto digits = [&](std::size_t pos, std::size_t n) -> std::optional<int> {
        if (pos + n > t.size()) return std::nullopt;
        int v = 0;
        for (std::size_t i = pos; i < pos + n; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(t[i]))) return std::nullopt;
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    std::size_t dash = t.find('-');
    if (dash != 1 && dash != 2) return std::nullopt;
    auto day = digits(0, dash);
    std::size_t p = dash + 1;
    if (!day || t.size() != p + 23) return std::nullopt;
    int month = -1;
    for (std::size_t i = 0; i < kMonths.size(); ++i)
        if (strncasecmp(t.data() + p, kMonths[i], 3) == 0) month = static_cast<int>(i);
    if (month < 0 || t[p + 3] != '-') return std::nullopt;
    auto year = digits(p + 4, 4);
    if (!year || t[p + 8] != ' ') return std::nullopt;
    auto hh = digits(p + 9, 2), mm = digits(p + 12, 2), ss = digits(p + 15, 2);
    if (!hh || !mm || !ss || t[p + 11] != ':' || t[p + 14] != ':' || t[p + 17] != ' ')
        return std::nullopt;
    char sign = t[p + 18];
    auto zh = digits(p + 19, 2), zm = digits(p + 21, 2);
    if ((sign != '+' && sign != '-') || !zh || !zm) return std::nullopt;
    if (*day < 1 || *day > 31 || *hh > 23 || *mm > 59 || *ss > 60 || *zm > 59) return std::nullopt;
    int offset = (*zh * 60 + *zm) * (sign == '-' ? -1 : 1);
    std::int64_t days =
        DaysFromCivil(*year, static_cast<unsigned>(month + 1), static_cast<unsigned>(*day));
    std::int64_t local = days * 86400 + *hh * 3600 + *mm * 60 + *ss;
    return InternalDate{local - offset * 60, offset};
}

InternalDate Now() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return InternalDate{static_cast<std::int64_t>(now), static_cast<int>(tm.tm_gmtoff / 60)};
}

std::optional<std::string> CanonicalFlag(std::string_view flag) {
    if (flag.empty()) return std::nullopt;
    if (flag[0] == '\\') {
        for (const char* known : {"\\Seen", "\\Answered", "\\Flagged", "\\Deleted", "\\Draft"}) {
            if (flag.size() == std::char_traits<char>::length(known) &&
                strncasecmp(flag.data(), known, flag.size()) == 0)
                return std::string(known);
        }
        return std::nullopt;
    }
    for (unsigned char c : flag)
        if (!IsAtomChar(c)) return std::nullopt;
    return std::string(flag);
}

}  // namespace gw
