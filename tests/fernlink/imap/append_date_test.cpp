#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <string>

#include "fernlink/imap/uIMAPAppendDate.h"
#include "tests/support/scoped_env.h"

namespace fernlink {
namespace {

using namespace std::chrono;

// A time zone for the length of a test; POSIX rules, so no zone database is needed.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(std::string rule) : env_(std::in_place, "TZ", std::move(rule)) {
        tzset();
    }
    ~ScopedTimeZone() {
        env_.reset();
        tzset();
    }

private:
    std::optional<fl::test::ScopedEnv> env_;
};

struct DateCase {
    const char* zone;
    sys_time<milliseconds> local;  // the wall-clock time, read as if it were UTC
    const char* text;
};

TEST(AppendDate, LocalTimeWithTheOffsetInForceThen) {
    const DateCase cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", sys_days(2003y / March / 4) + 10h,
         "Tue, 4 Mar 2003 10:00:00 +0100"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", sys_days(2003y / July / 14) + 9h + 5min + 7s,
         "Mon, 14 Jul 2003 09:05:07 +0200"},
        {"UTC0", sys_days(2024y / February / 29) + 23h + 59min + 59s + 999ms,
         "Thu, 29 Feb 2024 23:59:59 +0000"},
        {"<-0330>3:30", sys_days(2010y / December / 31), "Fri, 31 Dec 2010 00:00:00 -0330"},
        {"<+0545>-5:45", sys_days(1999y / January / 10) + 12h, "Sun, 10 Jan 1999 12:00:00 +0545"},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.text);
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(FormatAppendDate(TimePointToDateTime(c.local)), c.text);
    }
}

}  // namespace
}  // namespace fernlink
