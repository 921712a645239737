#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fernlink/imap/uIMAPListedFolder.h"
#include "fernlink/imap/uObjectsFolderName.h"

namespace fernlink {
namespace {

using Components = std::vector<std::string>;

TEST(TIMAPFolderName, SplitsAtTheDelimiter) {
    struct Case {
        const char* path;
        char delimiter;
        Components components;
    };
    const Case cases[] = {
        {"", '/', {}},
        {"INBOX", '/', {"INBOX"}},
        {"a/b/c", '/', {"a", "b", "c"}},
        {"a/b/", '/', {"a", "b"}},  // a trailing delimiter adds nothing
        {"/a", '/', {"", "a"}},     // a leading one adds an empty component
        {"a//b", '/', {"a", "", "b"}},
        {"/", '/', {""}},
        {"a.b/c", '.', {"a", "b/c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TIMAPFolderName name(c.delimiter);
        name.Add("old");
        name.SetPath(c.path);
        EXPECT_EQ(name.Items, c.components);
        EXPECT_EQ(name.Count(), c.components.size());
    }
}

TEST(TIMAPFolderName, JoinsWithItsDelimiter) {
    TIMAPFolderName name('.');
    EXPECT_EQ(name.GetPath(), "");
    name.SetPath("Shared.Contacts.Team");
    EXPECT_EQ(name.GetPath(), "Shared.Contacts.Team");
    name.Add("");
    EXPECT_EQ(name.GetPath(), "Shared.Contacts.Team.");
    TIMAPFolderName byDefault;
    EXPECT_EQ(byDefault.Delimiter, '/');
}

TEST(TIMAPFolderName, PrefixComparesComponentsIgnoringAsciiCase) {
    struct Case {
        const char* prefix;
        const char* path;
        bool isPrefix;
    };
    const Case cases[] = {
        {"Shared/Contacts", "Shared/Contacts", true},  // a path is its own prefix
        {"Shared", "Shared/Contacts/Team", true},
        {"", "Shared", true},
        {"shared/CONTACTS", "Shared/Contacts/x", true},
        {"Shared/Contacts/Team", "Shared/Contacts", false},
        {"Share", "Shared/Contacts", false},  // components, not text
        {"Shared/Cont", "Shared/Contacts", false},
        {"Caf\xE9", "Caf\xC9/x", false},  // non-ASCII letters keep their case
        {"Caf\xE9", "CAF\xE9/x", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " <= " + c.path);
        TIMAPFolderName prefix;
        prefix.SetPath(c.prefix);
        TIMAPFolderName path;
        path.SetPath(c.path);
        EXPECT_EQ(prefix.IsPrefixOf(path), c.isPrefix);
        EXPECT_EQ(prefix.IsPrefixOfPath(c.path), c.isPrefix);
    }
}

TEST(TIMAPFolderName, PathTextIsSplitWithTheObjectsDelimiter) {
    TIMAPFolderName prefix('.');
    prefix.SetPath("a.b");
    EXPECT_TRUE(prefix.IsPrefixOfPath("A.B.c"));
    EXPECT_FALSE(prefix.IsPrefixOfPath("a/b/c"));
}

// Each level of a server name becomes a local folder, so the folder list takes names of at most
// kMaxFolderDepth levels, none of them empty, "." or "..".
TEST(ListedFolder, BoundsTheLevelsOfAcceptedNames) {
    auto levels = [](std::size_t n) {
        std::string name = "a";
        for (std::size_t i = 1; i < n; ++i)
            name += "/a";
        return name;
    };
    const struct {
        std::string name;
        char delimiter;
        std::size_t depth;
        std::string why;  // empty: accepted
    } cases[] = {
        {"INBOX", '/', 1, ""},
        {"a/b/", '/', 2, ""},
        {"user/bob/Contacts", '/', 3, ""},
        {"a..b/.c", '/', 2, ""},
        {levels(kMaxFolderDepth), '/', kMaxFolderDepth, ""},
        {levels(kMaxFolderDepth) + "/", '/', kMaxFolderDepth, ""},
        {levels(kMaxFolderDepth + 1), '/', kMaxFolderDepth + 1, "more than 64 levels deep"},
        {levels(3000), '/', 3000, "more than 64 levels deep"},
        {levels(3000), '.', 1, ""},  // another delimiter: one level
        {std::string(3000, '/'), '/', 3000, "more than 64 levels deep"},
        {"../../etc", '/', 3, "a \"..\" level"},
        {"a/../../b", '/', 4, "a \"..\" level"},
        {"a/./b", '/', 3, "a \".\" level"},
        {"a//b", '/', 3, "an empty level"},
        {"/a", '/', 2, "an empty level"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40));
        EXPECT_EQ(FolderDepth(c.name, c.delimiter), c.depth);
        std::string why;
        EXPECT_EQ(AcceptableListedName(c.name, c.delimiter, why), c.why.empty());
        EXPECT_EQ(why, c.why);
    }
}

}  // namespace
}  // namespace fernlink
