#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/diag/uDebugSaveMessages.h"
#include "platform/win/module_path.h"
#include "platform/win/registry.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fernlink {
namespace {

using namespace std::string_literals;

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SaveMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDebugOptions();
        std::filesystem::create_directories(saveDir_);
        StartLog();
    }
    void TearDown() override {
        EndLog();
        ResetDebugOptions();
    }

    // Writes the two registry values; a negative flag leaves "SaveMessages" out.
    void Configure(long saveMessages, std::optional<std::string> dir) {
        auto key = win::RegKey::Create(win::HKEY_LOCAL_MACHINE,
                                       "Software\\Tarnwell\\Corvane GroupWare Plugin",
                                       win::KEY_ALL_ACCESS);
        ASSERT_TRUE(key.ok());
        if (saveMessages >= 0) {
            ASSERT_EQ(key.value().SetDword("SaveMessages", saveMessages), win::ERROR_SUCCESS);
        }
        if (dir) {
            ASSERT_EQ(key.value().SetString("SaveMessagesDir", *dir), win::ERROR_SUCCESS);
        }
    }

    std::string Log() const {
        return ReadFile(root_ / "local" / "Corvane GroupWare" / "Fernlink.log");
    }

    fl::test::TempDir root_;
    fl::test::ScopedEnv env_{"FERNLINK_DESKTOP_ROOT", root_.path().string()};
    std::filesystem::path saveDir_ = root_ / "saved";
};

TEST_F(SaveMessagesTest, SavesEachUidOnceUnderLoginAndFolder) {
    Configure(1, saveDir_.string());
    LoadDebugOptions();
    ASSERT_TRUE(SaveMessagesEnabled());
    EXPECT_EQ(SaveMessagesDir(), saveDir_ / "");

    SaveMessage(17, "{mail.example.com:143/imap/novalidate-cert/user=\"joe\"}INBOX/Sub", "joe",
                "Subject: first");
    SaveMessage(17, "{mail.example.com:143/imap}INBOX/Sub", "joe", "Subject: second");
    SaveMessage(4294967295u, "{h}INBOX", "joe", "max");
    const auto file = saveDir_ / "joe" / "INBOX" / "Sub" / "17.eml";
    EXPECT_EQ(ReadFile(file), "Subject: first\r\n");
    EXPECT_EQ(ReadFile(saveDir_ / "joe" / "INBOX" / "4294967295.eml"), "max\r\n");
}

// Saved messages are the owner's alone, and a link under the save folder is never followed.
TEST_F(SaveMessagesTest, SavedFilesArePrivateAndLinksAreNotFollowed) {
    Configure(1, saveDir_.string());
    LoadDebugOptions();
    SaveMessage(1, "{h}INBOX", "joe", "mine");
    EXPECT_EQ(std::filesystem::status(saveDir_ / "joe" / "INBOX" / "1.eml").permissions() &
                  (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);

    const auto elsewhere = root_ / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_symlink(elsewhere, saveDir_ / "eve");
    std::filesystem::create_symlink(elsewhere, saveDir_ / "joe" / "Linked");
    SaveMessage(2, "{h}INBOX", "eve", "through a link");
    SaveMessage(3, "{h}Linked/Sub", "joe", "through a link");
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    EXPECT_NE(Log().find("SaveMessage: not saving UID 2: cannot make \"eve/INBOX\""),
              std::string::npos)
        << Log();
}

TEST_F(SaveMessagesTest, MailboxWithoutServerPartIsUsedWhole) {
    Configure(1, saveDir_.string());
    LoadDebugOptions();
    SaveMessage(3, "Calendar", "ann", "x");
    EXPECT_EQ(ReadFile(saveDir_ / "ann" / "Calendar" / "3.eml"), "x\r\n");
}

TEST_F(SaveMessagesTest, StaysOffUnlessFullyConfigured) {
    struct Case {
        const char* name;
        long flag;
        std::optional<std::string> dir;
    };
    const Case cases[] = {
        {"no values", -1, std::nullopt},
        {"flag zero", 0, "SAVE"},
        {"missing directory", 1, "MISSING"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fl::test::TempDir other;
        fl::test::ScopedEnv env("FERNLINK_DESKTOP_ROOT", other.path().string());
        std::optional<std::string> dir = c.dir;
        if (dir == "SAVE") dir = saveDir_.string();
        if (dir == "MISSING") dir = (other / "missing").string();
        Configure(c.flag, dir);
        LoadDebugOptions();
        EXPECT_FALSE(SaveMessagesEnabled());
        SaveMessage(1, "{h}INBOX", "joe", "x");
        EXPECT_TRUE(std::filesystem::is_empty(saveDir_));
        EXPECT_FALSE(std::filesystem::exists(other / "missing"));
    }
}

TEST_F(SaveMessagesTest, EmptyDirectoryMeansThePluginLibraryDirectory) {
    Configure(1, "");
    LoadDebugOptions();
    ASSERT_TRUE(SaveMessagesEnabled());
    // Linked statically, the "plug-in library" of this test is the test program.
    const auto program = win::ModulePathOf(reinterpret_cast<const void*>(&LoadDebugOptions));
    EXPECT_EQ(SaveMessagesDir(), program.parent_path() / "");
}

TEST_F(SaveMessagesTest, LoadingAgainWhileOnChangesNothing) {
    Configure(1, saveDir_.string());
    LoadDebugOptions();
    Configure(0, (root_ / "elsewhere").string());
    LoadDebugOptions();
    EXPECT_TRUE(SaveMessagesEnabled());
    EXPECT_EQ(SaveMessagesDir(), saveDir_ / "");
}

TEST_F(SaveMessagesTest, NamesLeadingOutsideTheFolderAreRefusedAndLogged) {
    Configure(1, (saveDir_ / "deep" / "er").string());
    std::filesystem::create_directories(saveDir_ / "deep" / "er");
    LoadDebugOptions();
    struct Case {
        std::string mailbox;
        std::string login;
    };
    const Case cases[] = {
        {"{h}../../x", "joe"}, {"{h}INBOX/../../../x", "joe"}, {"{h}INBOX/..", "joe"},
        {"{h}/tmp/x", "joe"},  {"{h}INBOX\0../../x"s, "joe"},  {"{h}INBOX", ".."},
        {"{h}INBOX", "../.."}, {"{h}INBOX", "/tmp"},           {"{h}INBOX", "jo\0e"s},
    };
    std::uint32_t uid = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mailbox + " " + c.login);
        SaveMessage(uid, c.mailbox, c.login, "evil");
        EXPECT_NE(Log().find("SaveMessage: not saving UID " + std::to_string(uid) +
                             ": unsafe folder name"),
                  std::string::npos);
        ++uid;
    }
    // Nothing was written anywhere below the desktop root but the log.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.path())) {
        EXPECT_NE(entry.path().extension(), ".eml") << entry.path();
    }
    // Names that only look odd stay allowed.
    SaveMessage(7, "{h}a..b/.hidden/./x", "joe", "fine");
    EXPECT_EQ(ReadFile(saveDir_ / "deep" / "er" / "joe" / "a..b" / ".hidden" / "x" / "7.eml"),
              "fine\r\n");
}

}  // namespace
}  // namespace fernlink
