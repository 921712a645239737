#include <gtest/gtest.h>

#include "fernlink/imap/uObjectsFolderUser.h"

namespace fernlink {
namespace {

TEST(Rights, LettersMapToTheirBits) {
    const std::pair<char, TIMAPRights> letters[] = {
        {'l', RIGHT_LOOKUP}, {'r', RIGHT_READ},   {'s', RIGHT_SEEN},
        {'w', RIGHT_WRITE},  {'i', RIGHT_INSERT}, {'p', RIGHT_POST},
        {'c', RIGHT_CREATE}, {'d', RIGHT_DELETE}, {'a', RIGHT_ADMINISTER},
    };
    TIMAPRights expectedBit = 1;
    for (const auto& [letter, bit] : letters) {
        SCOPED_TRACE(letter);
        EXPECT_EQ(bit, expectedBit);
        EXPECT_EQ(ParseRights(std::string(1, letter)), bit);
        EXPECT_EQ(FormatRights(bit), std::string(1, letter));
        expectedBit <<= 1;
    }
}

TEST(Rights, ParseAndFormat) {
    struct Case {
        const char* letters;
        TIMAPRights rights;
        const char* formatted;
    };
    const Case cases[] = {
        {"lrswipcda", 0x1FF, "lrswipcda"},
        {"arl", 0x103, "lra"},
        {"", 0, ""},
        {"LRA", 0, ""},            // case-sensitive
        {"xl-r ke", 0x003, "lr"},  // other characters are ignored (RFC 4314's k, e, x, t too)
        {"llrr", 0x003, "lr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letters);
        EXPECT_EQ(ParseRights(c.letters), c.rights);
        EXPECT_EQ(FormatRights(c.rights), c.formatted);
    }
    // Bits outside the nine rights have no letter.
    EXPECT_EQ(FormatRights(0xFE00), "");
}

TEST(TFolderUser, StartsEmpty) {
    const TFolderUser user;
    EXPECT_EQ(user.UserName, "");
    EXPECT_EQ(user.Rights, 0);
    EXPECT_FALSE(user.Modified);
}

}  // namespace
}  // namespace fernlink
