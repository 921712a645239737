#include <gtest/gtest.h>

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
