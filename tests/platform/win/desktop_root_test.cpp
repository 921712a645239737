#include "platform/win/desktop_root.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "platform/win/files.h"
#include "platform/win/known_folders.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace win {
namespace {

struct RootCase {
    std::optional<std::string> root;
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::string expected;
};

TEST(DesktopRoot, FollowsTheEnvironmentInOrder) {
    const RootCase cases[] = {
        {"/r", "/x", "/h", "/r"},
        {"", "/x", "/h", "/x/fernlink-desktop"},
        {std::nullopt, "/x", "/h", "/x/fernlink-desktop"},
        {std::nullopt, "relative", "/h", "/h/.local/share/fernlink-desktop"},
        {std::nullopt, std::nullopt, "/h", "/h/.local/share/fernlink-desktop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        fl::test::ScopedEnv root("FERNLINK_DESKTOP_ROOT", c.root);
        fl::test::ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        fl::test::ScopedEnv home("HOME", c.home);
        EXPECT_EQ(DesktopRoot(), std::filesystem::path(c.expected));
    }
}

TEST(KnownFolders, AreCreatedInsideTheDesktopRoot) {
    fl::test::TempDir dir;
    fl::test::ScopedEnv root("FERNLINK_DESKTOP_ROOT", (dir / "desk").string());
    const std::pair<KnownFolder, const char*> folders[] = {
        {KnownFolder::LocalAppData, "local"},
        {KnownFolder::RoamingAppData, "roaming"},
        {KnownFolder::Temp, "temp"},
    };
    for (const auto& [folder, name] : folders) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GetKnownFolder(folder), dir / "desk" / name);
        EXPECT_TRUE(std::filesystem::is_directory(dir / "desk" / name));
    }
}

TEST(KnownFolders, AreEmptyWhenTheyCannotBeHad) {
    fl::test::TempDir dir;
    std::ofstream(dir / "file") << "x";
    fl::test::ScopedEnv root("FERNLINK_DESKTOP_ROOT", (dir / "file").string());
    EXPECT_TRUE(GetKnownFolder(KnownFolder::LocalAppData).empty());
    EXPECT_TRUE(GetKnownFolder(KnownFolder::Temp).empty());
}

TEST(DeleteFile, DeletesFilesOnly) {
    fl::test::TempDir dir;
    std::ofstream(dir / "installer") << "x";
    EXPECT_TRUE(DeleteFile(dir / "installer"));
    EXPECT_FALSE(std::filesystem::exists(dir / "installer"));
    EXPECT_FALSE(DeleteFile(dir / "installer"));
    EXPECT_FALSE(DeleteFile(dir.path()));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

}  // namespace
}  // namespace win
