#include "platform/cclient/append_date.h"

#include <array>
#include <cstdio>
#include <optional>

#include "platform/cclient/imap_value.h"

namespace cclient {
namespace {

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

struct Zone {
    const char* name;
    int minutes;
};
constexpr std::array<Zone, 11> kZones = {{{"UT", 0},
                                          {"GMT", 0},
                                          {"Z", 0},
                                          {"EST", -300},
                                          {"EDT", -240},
                                          {"CST", -360},
                                          {"CDT", -300},
                                          {"MST", -420},
                                          {"MDT", -360},
                                          {"PST", -480},
                                          {"PDT", -420}}};

class Cursor {
public:
    explicit Cursor(std::string_view s) : s_(s) {}

    bool AtEnd() const { return pos_ >= s_.size(); }
    void SkipBlanks() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t'))
            ++pos_;
    }
    bool Eat(char c) {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // 1..max_digits digits.
    std::optional<int> Number(size_t min_digits, size_t max_digits) {
        size_t n = 0;
        int value = 0;
        while (pos_ < s_.size() && n < max_digits && s_[pos_] >= '0' && s_[pos_] <= '9') {
            value = value * 10 + (s_[pos_] - '0');
            ++pos_;
            ++n;
        }
        if (n < min_digits) return std::nullopt;
        if (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') return std::nullopt;
        return value;
    }
    std::string_view Word() {
        const size_t start = pos_;
        while (pos_ < s_.size() &&
               ((s_[pos_] >= 'A' && s_[pos_] <= 'Z') || (s_[pos_] >= 'a' && s_[pos_] <= 'z'))) {
            ++pos_;
        }
        return s_.substr(start, pos_ - start);
    }
    char Peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
    size_t pos() const { return pos_; }
    void set_pos(size_t pos) { pos_ = pos; }

private:
    std::string_view s_;
    size_t pos_ = 0;
};

struct DateTime {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0, zone = 0;
};

std::optional<int> Month(std::string_view word) {
    for (size_t i = 0; i < kMonths.size(); ++i) {
        if (EqualsIgnoreCase(word, kMonths[i])) return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

bool ValidDate(const DateTime& d) {
    static constexpr std::array<int, 12> kLength = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > kLength[d.month - 1]) return false;
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    if (d.month == 2 && d.day == 29 && !leap) return false;
    return d.year >= 1 && d.hour <= 23 && d.minute <= 59 && d.second <= 60 && d.zone > -24 * 60 &&
           d.zone < 24 * 60;
}

// hh:mm[:ss]
bool ReadTime(Cursor& c, DateTime& d, bool seconds_required) {
    auto h = c.Number(1, 2);
    if (!h || !c.Eat(':')) return false;
    auto m = c.Number(2, 2);
    if (!m) return false;
    d.hour = *h;
    d.minute = *m;
    if (c.Eat(':')) {
        auto s = c.Number(2, 2);
        if (!s) return false;
        d.second = *s;
    } else if (seconds_required) {
        return false;
    }
    return true;
}

// +hhmm / -hhmm
bool ReadNumericZone(Cursor& c, DateTime& d) {
    const char sign = c.Peek();
    if (sign != '+' && sign != '-') return false;
    c.Eat(sign);
    auto z = c.Number(4, 4);
    if (!z || *z % 100 >= 60) return false;
    d.zone = (*z / 100 * 60 + *z % 100) * (sign == '-' ? -1 : 1);
    return true;
}

std::optional<DateTime> ParseImap(std::string_view text) {
    Cursor c(text);
    DateTime d;
    c.Eat(' ');
    auto day = c.Number(1, 2);
    if (!day || !c.Eat('-')) return std::nullopt;
    auto month = Month(c.Word());
    if (!month || !c.Eat('-')) return std::nullopt;
    auto year = c.Number(4, 4);
    if (!year || !c.Eat(' ')) return std::nullopt;
    d.day = *day;
    d.month = *month;
    d.year = *year;
    if (!ReadTime(c, d, true) || !c.Eat(' ') || !ReadNumericZone(c, d) || !c.AtEnd()) {
        return std::nullopt;
    }
    return d;
}

std::optional<DateTime> ParseRfc822(std::string_view text) {
    Cursor c(text);
    DateTime d;
    c.SkipBlanks();
    const size_t start = c.pos();
    const std::string_view first = c.Word();
    if (!first.empty()) {
        bool known = false;
        for (const char* day : kDays)
            known = known || EqualsIgnoreCase(first, day);
        if (!known || !c.Eat(',')) return std::nullopt;
        c.SkipBlanks();
    } else {
        c.set_pos(start);
    }
    auto day = c.Number(1, 2);
    if (!day) return std::nullopt;
    c.SkipBlanks();
    auto month = Month(c.Word());
    if (!month) return std::nullopt;
    c.SkipBlanks();
    auto year = c.Number(2, 4);
    if (!year || (*year >= 100 && *year < 1000)) return std::nullopt;
    if (*year < 50) {
        *year += 2000;
    } else if (*year < 100) {
        *year += 1900;
    }
    c.SkipBlanks();
    d.day = *day;
    d.month = *month;
    d.year = *year;
    if (!ReadTime(c, d, false)) return std::nullopt;
    c.SkipBlanks();
    if (!ReadNumericZone(c, d)) {
        const std::string_view name = c.Word();
        bool known = false;
        for (const Zone& zone : kZones) {
            if (!name.empty() && EqualsIgnoreCase(name, zone.name)) {
                d.zone = zone.minutes;
                known = true;
            }
        }
        if (!known) return std::nullopt;
    }
    c.SkipBlanks();
    // A trailing comment such as "(CET)" says nothing the zone did not.
    if (c.Eat('(')) {
        while (!c.AtEnd() && c.Peek() != ')')
            c.set_pos(c.pos() + 1);
        if (!c.Eat(')')) return std::nullopt;
        c.SkipBlanks();
    }
    if (!c.AtEnd()) return std::nullopt;
    return d;
}

}  // namespace

Result<std::string> ToImapDateTime(std::string_view date) {
    std::optional<DateTime> d = ParseImap(date);
    if (!d) d = ParseRfc822(date);
    if (!d || !ValidDate(*d) || d->year > 9999) {
        return Error{"Invalid date: " + std::string(date)};
    }
    const int zone = d->zone < 0 ? -d->zone : d->zone;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%02d-%s-%04d %02d:%02d:%02d %c%02d%02d", d->day,
                  kMonths[static_cast<size_t>(d->month - 1)], d->year, d->hour, d->minute,
                  d->second, d->zone < 0 ? '-' : '+', zone / 60, zone % 60);
    return std::string(buf);
}

}  // namespace cclient
