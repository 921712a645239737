#include <gtest/gtest.h>

#include <string>

#include "fernlink/store/uUtilsHex.h"
#include "fernlink/store/uUtilsText.h"

namespace fernlink {
namespace {

using namespace std::string_literals;

TEST(BinToHex, WritesTwoUpperCaseDigitsPerByte) {
    EXPECT_EQ(BinToHex(""), "");
    EXPECT_EQ(BinToHex("\x00\x01\xAB\xFF\x7F"s), "0001ABFF7F");
}

TEST(HexToBin, ReadsPairsOfEitherCase) {
    struct Case {
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        {"", ""},
        {"0001ABFF7F", "\x00\x01\xAB\xFF\x7F"s},
        {"abcdef", "\xAB\xCD\xEF"},
        {"ABC", "\xAB"},  // an odd last character is ignored
        {"ABG", "\xAB"},
        {"4", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HexToBin(c.text), c.bytes);
        EXPECT_EQ(TryHexToBin(c.text), c.bytes);
    }
}

TEST(HexToBin, RejectsAPairThatIsNotHexadecimal) {
    for (const char* text : {"GG", "0G", "AB CD", "0x12", "1-"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(HexToBin(text), EConvertError);
        EXPECT_EQ(TryHexToBin(text), std::nullopt);
    }
    EXPECT_THROW(HexToBin("ABCD\0\0"s), EConvertError);
}

TEST(HexToBin, RoundTripsEveryByte) {
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    EXPECT_EQ(HexToBin(BinToHex(all)), all);
}

TEST(BinaryToString, CopiesExactlyCbBytes) {
    const char data[] = {'a', '\0', 'b', '\0', 'c'};
    EXPECT_EQ(BinaryToString(data, 4), "a\0b\0"s);
    EXPECT_EQ(BinaryToString(nullptr, 0), "");
    EXPECT_EQ(BinaryToString(data, 0), "");
}

TEST(LastPos, GivesTheOneBasedPositionOfTheLastOccurrence) {
    struct Case {
        const char* needle;
        const char* text;
        std::size_t position;
    };
    const Case cases[] = {
        {";", "from a; by b; Thu, 13 Mar 2003", 13},
        {"aa", "aaa", 2},
        {"abc", "abc", 1},
        {"x", "abc", 0},
        {"", "abc", 0},
        {"abcd", "abc", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LastPos(c.needle, c.text), c.position);
    }
}

}  // namespace
}  // namespace fernlink
