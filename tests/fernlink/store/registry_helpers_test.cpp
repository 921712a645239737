#include <gtest/gtest.h>

#include <fstream>

#include "fernlink/store/uUtilsPaths.h"
#include "fernlink/store/uUtilsRegistry.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fernlink {
namespace {

constexpr const char* kKey = "Software\\Tarnwell\\Corvane GroupWare Plugin";

class RegistryHelpers : public ::testing::Test {
protected:
    void TearDown() override { win::SetLocalMachineReadOnly(std::nullopt); }

    fl::test::TempDir root_;
    fl::test::ScopedEnv env_{"FERNLINK_DESKTOP_ROOT", root_.path().string()};
};

TEST_F(RegistryHelpers, StringsRoundTripAndMissingOnesAreEmpty) {
    EXPECT_EQ(RegReadString(win::HKEY_CURRENT_USER, kKey, "SkipWizard"), "");
    ASSERT_TRUE(RegWriteString(win::HKEY_CURRENT_USER, kKey, "SkipWizard", "1"));
    EXPECT_EQ(RegReadString(win::HKEY_CURRENT_USER, kKey, "SkipWizard"), "1");
    EXPECT_EQ(RegReadString(win::HKEY_CURRENT_USER, kKey, "Other"), "");
    EXPECT_EQ(RegReadString(win::HKEY_LOCAL_MACHINE, kKey, "SkipWizard"), "");
}

TEST_F(RegistryHelpers, IntegersAreDwordsAndAnythingElseIsZero) {
    auto key = win::RegKey::Create(win::HKEY_LOCAL_MACHINE, kKey, win::KEY_ALL_ACCESS);
    ASSERT_TRUE(key.ok());
    ASSERT_EQ(key.value().SetDword("SaveMessages", 1), win::ERROR_SUCCESS);
    ASSERT_EQ(key.value().SetDword("Negative", 0xFFFFFFFF), win::ERROR_SUCCESS);
    ASSERT_EQ(key.value().SetString("Text", "1"), win::ERROR_SUCCESS);
    EXPECT_EQ(RegReadInteger(win::HKEY_LOCAL_MACHINE, kKey, "SaveMessages"), 1);
    EXPECT_EQ(RegReadInteger(win::HKEY_LOCAL_MACHINE, kKey, "Negative"), -1);
    EXPECT_EQ(RegReadInteger(win::HKEY_LOCAL_MACHINE, kKey, "Text"), 0);
    EXPECT_EQ(RegReadInteger(win::HKEY_LOCAL_MACHINE, kKey, "Missing"), 0);
    EXPECT_EQ(RegReadInteger(win::HKEY_LOCAL_MACHINE, "No\\Such\\Key", "SaveMessages"), 0);
    EXPECT_EQ(RegReadString(win::HKEY_LOCAL_MACHINE, kKey, "SaveMessages"), "");
}

TEST_F(RegistryHelpers, WritingFailsOnAReadOnlyMachineHive) {
    win::SetLocalMachineReadOnly(true);
    EXPECT_FALSE(RegWriteString(win::HKEY_LOCAL_MACHINE, kKey, "SaveMessagesDir", "/x"));
    EXPECT_TRUE(RegWriteString(win::HKEY_CURRENT_USER, kKey, "SkipWizard", "1"));
}

TEST_F(RegistryHelpers, RecoveryLogLivesInThePluginDataFolder) {
    EXPECT_EQ(RecoveryLogPath(), root_ / "local" / "Corvane GroupWare" / "Recovery.log");
    std::ofstream(root_ / "blocked") << "x";
    fl::test::ScopedEnv blocked("FERNLINK_DESKTOP_ROOT", (root_ / "blocked").string());
    EXPECT_TRUE(RecoveryLogPath().empty());
}

}  // namespace
}  // namespace fernlink
