#include <gtest/gtest.h>

#include "fernlink/resources/uResourceData.h"
#include "fernlink/resources/uResourceStrings.h"

namespace fernlink {
namespace {

TEST(ResourceStrings, TextsByIdentifierAndByName) {
    EXPECT_EQ(LoadResString(IDS_ALL_USERS), "All users");
    EXPECT_EQ(LoadResString(IDS_ALL_DOMAIN_USERS), "All domain users");
    EXPECT_EQ(LoadResString("IDS_ALL_USERS"), "All users");
    EXPECT_EQ(LoadResString("IDS_ALL_DOMAIN_USERS"), "All domain users");
}

TEST(ResourceStrings, UnknownEntriesAreEmpty) {
    EXPECT_EQ(LoadResString(0), "");
    EXPECT_EQ(LoadResString(-1), "");
    EXPECT_EQ(LoadResString("ids_all_users"), "");
    EXPECT_EQ(LoadResString(""), "");
}

}  // namespace
}  // namespace fernlink

namespace fernlink {
namespace {

TEST(ResourceData, TheIconIsAWindowsIconFile) {
    auto icon = LoadResData("VeskLogoIcon");
    ASSERT_GT(icon.size(), 6u + 16u);
    // ICONDIR: reserved 0, type 1 (icon), at least one image
    EXPECT_EQ(icon[0], 0);
    EXPECT_EQ(icon[1], 0);
    EXPECT_EQ(icon[2], 1);
    EXPECT_EQ(icon[3], 0);
    EXPECT_GE(icon[4], 1);
    // the first image lies inside the file
    const auto at = [&](std::size_t i) {
        return std::uint32_t{icon[i]} | std::uint32_t{icon[i + 1]} << 8 |
               std::uint32_t{icon[i + 2]} << 16 | std::uint32_t{icon[i + 3]} << 24;
    };
    EXPECT_LE(std::size_t{at(6 + 8)} + at(6 + 12), icon.size());
    EXPECT_TRUE(LoadResData("Unknown").empty());
}

}  // namespace
}  // namespace fernlink
