#include "platform/mapi/codepage.h"

#include <gtest/gtest.h>

namespace mapi {
namespace {

TEST(Codepage, ConvertsWindows1252BothWays) {
    struct Case {
        std::string cp1252;
        std::u16string utf16;
    } cases[] = {
        {"plain", u"plain"}, {"caf\xE9", u"caf\u00E9"}, {"\x80 \x9F \x8A", u"\u20AC \u0178 \u0160"},
        {"\x81", u"\u0081"},  // undefined in Windows-1252: kept as the C1 control
        {"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cp1252);
        EXPECT_EQ(Cp1252ToUtf16(c.cp1252), c.utf16);
        EXPECT_EQ(Utf16ToCp1252(c.utf16), c.cp1252);
    }
}

TEST(Codepage, CharactersOutsideWindows1252BecomeQuestionMarks) {
    EXPECT_EQ(Utf16ToCp1252(u"\u4E2D\u6587 \U0001F600"), "?? ?");
}

TEST(Codepage, Utf8RoundTripsAndReplacesMalformedInput) {
    EXPECT_EQ(Utf8ToUtf16("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), u"\u00E9\u20AC\U0001F600");
    EXPECT_EQ(Utf16ToUtf8(u"\u00E9\u20AC\U0001F600"), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToUtf16("a\xC3"), u"a\uFFFD");
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD");      // overlong
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD");  // encoded surrogate
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
    EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xAC"), "\x80");
}

TEST(Codepage, FoldCaseCoversLatin1) {
    EXPECT_EQ(FoldCase(u'A'), u'a');
    EXPECT_EQ(FoldCase(u'\u00C9'), u'\u00E9');
    EXPECT_EQ(FoldCase(u'\u00D7'), u'\u00D7');  // the multiplication sign has no case
    EXPECT_EQ(FoldCase(u'\u0160'), u'\u0161');
    EXPECT_EQ(FoldCase(u'1'), u'1');
}

}  // namespace
}  // namespace mapi
