#include <gtest/gtest.h>

#include <ctime>
#include <optional>

#include "fernlink/store/uUtilsDateTime.h"
#include "tests/support/scoped_env.h"

namespace fernlink {
namespace {

using namespace std::chrono;

TDateTime At(sys_days day, milliseconds time = 0ms) {
    return TimePointToDateTime(day + time);
}

TEST(TDateTime, CountsDaysFrom30December1899) {
    struct Case {
        DateTimeMillis point;
        double value;
    };
    const Case cases[] = {
        {sys_days(1899y / 12 / 30), 0.0},
        {sys_days(1900y / 1 / 1), 2.0},
        {sys_days(2003y / 3 / 13) + 12h, 37693.5},
        {sys_days(1899y / 12 / 30) + 18h, 0.75},
        // Before the epoch the fraction still counts forward within the day.
        {sys_days(1899y / 12 / 29) + 6h, -1.25},
        {sys_days(1899y / 12 / 28), -2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TimePointToDateTime(c.point).Value, c.value);
        EXPECT_EQ(DateTimeToTimePoint(TDateTime{c.value}), c.point);
    }
}

TEST(TDateTime, RoundTripsToTheMillisecond) {
    for (auto day : {sys_days(1601y / 1 / 1), sys_days(1899y / 1 / 1), sys_days(2038y / 1 / 19),
                     sys_days(9999y / 12 / 31)}) {
        for (auto time : {0ms, 1ms, 999ms, 43'200'001ms, 86'399'999ms}) {
            SCOPED_TRACE(day.time_since_epoch().count());
            SCOPED_TRACE(time.count());
            EXPECT_EQ(DateTimeToTimePoint(TimePointToDateTime(day + time)), day + time);
        }
    }
}

struct DateCase {
    const char* text;
    std::optional<DateTimeMillis> utc;  // nothing: the text gives 0
};

TEST(ParseRFC822Date, ReadsDatesByThePluginRules) {
    const sys_days mar13{2003y / 3 / 13};
    const DateCase cases[] = {
        {"Thu, 13 Mar 2003 14:05:00 +0100", mar13 + 13h + 5min},
        {"Thu, 13 Mar 2003 14:05:00 -0530", mar13 + 19h + 35min},
        {"Thu, 13 Mar 2003 14:05:00 -0030", mar13 + 14h + 35min},
        {"Thu, 13 Mar 2003 14:05:00 +0100 (CET)", mar13 + 13h + 5min},
        {"Thu, 13 Mar 2003 14:05:00 GMT", mar13 + 14h + 5min},
        {"Thu, 13 Mar 2003 14:05:00", mar13 + 14h + 5min},
        {"Thu, 13 Mar 2003 14:05:00 +01", mar13 + 14h + 5min},  // no hours before the minutes
        {"\t thu, 13 mar 2003 14:05 +0100\r\n", mar13 + 13h + 5min},
        {"13 Mar 2003 1:2:3", mar13 + 1h + 2min + 3s},
        {"13 Mar 2003 14:xx:00", mar13 + 14h},
        {"13 Mar 03 14:05:00 GMT", mar13 + 14h + 5min},
        {"13 Mar 95", sys_days(1995y / 3 / 13)},
        {"13 Mar 79", sys_days(2079y / 3 / 13)},
        {"13 Mar 80", sys_days(1980y / 3 / 13)},
        {"13 Mar 100", sys_days(100y / 3 / 13)},
        {"13 Mar", sys_days(1900y / 3 / 13)},
        {"xx Mar 2003", sys_days(2003y / 3 / 1)},
        {"29 Feb 2004", sys_days(2004y / 2 / 29)},
        {"Mon, 1 Jan 2001 00:30:00 +0100", sys_days(2000y / 12 / 31) + 23h + 30min},
        {"Thu, 13 Foo 2003 14:05:00 +0100", std::nullopt},
        {"Thu,13 Mar 2003", std::nullopt},  // the day name runs to the first blank
        {"29 Feb 2003", std::nullopt},
        {"0 Mar 2003", std::nullopt},
        {"32 Jan 2003", std::nullopt},
        {"13 Mar 10000", std::nullopt},
        {"13 Mar 2003 24:00:00", std::nullopt},
        {"13 Mar 2003 23:60:00", std::nullopt},
        {"13 Mar 2003 23:59:60", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"Thu", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const double expected = c.utc ? TimePointToDateTime(*c.utc).Value : 0.0;
        EXPECT_EQ(ParseRFC822Date(c.text).Value, expected);
    }
}

TEST(FileTimeConversion, KeepsWholeMillisecondsInUtc) {
    const auto point = sys_days(2003y / 3 / 13) + 13h + 5min;
    const win::FILETIME ft =
        win::TimePointToFileTime(win::FileTimePoint(point) + win::FileTimeTicks(1'234'567));
    const TDateTime value = FileTimeToDateTime(ft, false);
    EXPECT_EQ(DateTimeToTimePoint(value), point + 123ms);
    EXPECT_EQ(DateTimeToFileTime(false, value),
              win::TimePointToFileTime(win::FileTimePoint(point + 123ms)));
}

TEST(FileTimeConversion, ZeroIsTheEpochAndDatesOutside1601To9999HaveNoFileTime) {
    EXPECT_EQ(DateTimeToFileTime(false, TDateTime{}),
              win::TimePointToFileTime(win::FileTimePoint(sys_days(1899y / 12 / 30))));
    EXPECT_EQ(DateTimeToFileTime(false, At(sys_days(1601y / 1 / 1))), win::FILETIME{});
    EXPECT_EQ(DateTimeToFileTime(false, At(sys_days(1500y / 1 / 1))), win::FILETIME{});
    EXPECT_NE(DateTimeToFileTime(false, At(sys_days(9999y / 12 / 31))), win::FILETIME{});
    EXPECT_EQ(DateTimeToFileTime(false, At(sys_days(10000y / 1 / 1))), win::FILETIME{});
    EXPECT_EQ(DateTimeToFileTime(false, TDateTime{1e300}), win::FILETIME{});
    EXPECT_EQ(DateTimeToFileTime(false, TDateTime{-1e300}), win::FILETIME{});
}

class LocalConversion : public ::testing::Test {
protected:
    void SetUp() override { tzset(); }
    void TearDown() override {
        tz_.reset();
        tzset();
    }
    std::optional<fl::test::ScopedEnv> tz_{std::in_place, "TZ", "CET-1CEST,M3.5.0,M10.5.0/3"};
};

TEST_F(LocalConversion, ConvertsThroughLocalTimeWhenAsked) {
    const sys_days summer{2003y / 7 / 15};
    const sys_days winter{2003y / 1 / 15};
    const auto utc = [](sys_days day, hours h) {
        return win::TimePointToFileTime(win::FileTimePoint(day + h));
    };
    EXPECT_EQ(FileTimeToDateTime(utc(summer, 12h), true), At(summer, 14h));
    EXPECT_EQ(FileTimeToDateTime(utc(winter, 12h), true), At(winter, 13h));
    EXPECT_EQ(DateTimeToFileTime(true, At(summer, 14h)), utc(summer, 12h));
    EXPECT_EQ(DateTimeToFileTime(true, At(winter, 13h)), utc(winter, 12h));
    EXPECT_EQ(FileTimeToDateTime(utc(summer, 12h), false), At(summer, 12h));
}

}  // namespace
}  // namespace fernlink
