#include <gtest/gtest.h>

#include <string>

#include "fernlink/imap/uIMAPEvents.h"

namespace fernlink {
namespace {

TEST(UserList, EntriesDescribeTheGroupIdentifiersWithUITexts) {
    const struct {
        const char* login;
        const char* fullName;
        const char* entry;
    } cases[] = {
        {"alice", "Alice Example", "alice (Alice Example)"},
        {"carol", "", "carol ()"},
        {"anyone", "All users", "anyone (All users)"},
        {"anyone", "Everybody", "anyone (All users)"},
        {"anyone@example.com", "All users of example.com", "anyone@example.com (All domain users)"},
        {"anyone@", "x", "anyone@ (All domain users)"},
        // Not the group: another letter case, or no "@".
        {"Anyone", "Any One", "Anyone (Any One)"},
        {"ANYONE@example.com", "Shouting", "ANYONE@example.com (Shouting)"},
        {"anyonee", "Ann Yonee", "anyonee (Ann Yonee)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        EXPECT_EQ(UserListEntry(c.login, c.fullName), c.entry);
    }
}

}  // namespace
}  // namespace fernlink
