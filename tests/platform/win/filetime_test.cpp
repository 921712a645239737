#include "platform/win/filetime.h"

#include <gtest/gtest.h>

#include <ctime>

#include "tests/support/scoped_env.h"

namespace win {
namespace {

using namespace std::chrono;

FILETIME At(sys_days day, seconds time) {
    return TimePointToFileTime(FileTimePoint(day) + time);
}

TEST(FileTime, CountsFrom1601) {
    EXPECT_EQ(FileTimeToUInt64(At(sys_days(1970y / 1 / 1), 0s)), 116444736000000000u);
    EXPECT_EQ(FileTimeToUInt64(At(sys_days(1601y / 1 / 1), 0s)), 0u);
    const FILETIME ft = FileTimeFromUInt64(0x0123456789ABCDEFu);
    EXPECT_EQ(ft.dwHighDateTime, 0x01234567u);
    EXPECT_EQ(ft.dwLowDateTime, 0x89ABCDEFu);
    EXPECT_EQ(FileTimeToTimePoint(At(sys_days(2003y / 3 / 13), 13h + 5min)),
              FileTimePoint(sys_days(2003y / 3 / 13) + 13h + 5min));
}

class LocalFileTime : public ::testing::Test {
protected:
    void SetUp() override { tzset(); }
    void TearDown() override {
        tz_.reset();
        tzset();
    }
    std::optional<fl::test::ScopedEnv> tz_{std::in_place, "TZ", "CET-1CEST,M3.5.0,M10.5.0/3"};
};

TEST_F(LocalFileTime, UsesTheOffsetInForceOnThatDate) {
    struct Case {
        sys_days day;
        seconds utc;
        seconds local;
    };
    const Case cases[] = {
        {sys_days(2003y / 1 / 15), 12h, 13h},  // winter: +1
        {sys_days(2003y / 7 / 15), 12h, 14h},  // summer: +2
        {sys_days(1899y / 12 / 30), 12h, 13h},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day.time_since_epoch().count());
        FILETIME local{};
        ASSERT_TRUE(FileTimeToLocalFileTime(At(c.day, c.utc), local));
        EXPECT_EQ(local, At(c.day, c.local));
        FILETIME back{};
        ASSERT_TRUE(LocalFileTimeToFileTime(local, back));
        EXPECT_EQ(back, At(c.day, c.utc));
    }
}

TEST_F(LocalFileTime, KeepsTheFractionOfASecond) {
    const FILETIME utc =
        FileTimeFromUInt64(FileTimeToUInt64(At(sys_days(2010y / 2 / 1), 0s)) + 1234567);
    FILETIME local{};
    ASSERT_TRUE(FileTimeToLocalFileTime(utc, local));
    EXPECT_EQ(FileTimeToUInt64(local) - FileTimeToUInt64(utc), 36000000000u);
}

}  // namespace
}  // namespace win
