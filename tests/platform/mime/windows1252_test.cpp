#include "platform/mime/windows1252.h"

#include <gtest/gtest.h>

namespace mime {
namespace {

TEST(Windows1252, MapsUtf8IntoTheCodePageAndTheRestToQuestionMarks) {
    struct Case {
        const char* name;
        std::string utf8;
        std::string expected;
    };
    const Case cases[] = {
        {"ascii", "plain text", "plain text"},
        {"latin-1 range", "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f \xc2\xa0\xc3\xbf",
         "\xe4\xf6\xfc\xdf \xa0\xff"},
        {"the 0x80 row", "\xe2\x82\xac \xe2\x80\x9c\xe2\x80\x9d \xc5\xb8 \xe2\x84\xa2",
         "\x80 \x93\x94 \x9f \x99"},
        {"outside the code page", "\xe4\xb8\xad \xf0\x9f\x98\x80 \xd0\x96", "? ? ?"},
        {"malformed", "a\x80z \xc3 \xed\xa0\x80 \xc0\xaf", "a?z ? ??? ??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.expected);
    }
}

TEST(Windows1252, EveryByteSurvivesTheWayThroughUtf8) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = Windows1252ToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_EQ(Utf8ToWindows1252(utf8), all);
}

}  // namespace
}  // namespace mime
