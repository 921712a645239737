#include "platform/win/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace win {
namespace {

using namespace std::string_literals;

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { SetLocalMachineReadOnly(false); }
    void TearDown() override { SetLocalMachineReadOnly(std::nullopt); }

    RegKey CreateKey(RootKey root, std::string_view path, REGSAM access = KEY_ALL_ACCESS) {
        auto key = RegKey::Create(root, path, access);
        EXPECT_TRUE(key.ok()) << "create " << path << ": " << key.error();
        return key.ok() ? std::move(key).value() : RegKey();
    }

    fl::test::TempDir root_;
    fl::test::ScopedEnv env_{"FERNLINK_DESKTOP_ROOT", root_.path().string()};
};

TEST_F(RegistryTest, TypedValuesRoundTripUnderEveryRoot) {
    for (RootKey root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) {
        SCOPED_TRACE(static_cast<int>(root));
        {
            RegKey key = CreateKey(root, "Software\\Tarnwell\\Corvane GroupWare Plugin");
            ASSERT_EQ(key.SetString("SaveMessagesDir", "/data/eml/"), ERROR_SUCCESS);
            ASSERT_EQ(key.SetDword("SaveMessages", 0x01020304), ERROR_SUCCESS);
            ASSERT_EQ(key.SetBinary("Blob", "\x01\x00\xFF"s), ERROR_SUCCESS);
            ASSERT_EQ(key.SetString("", "default"), ERROR_SUCCESS);
        }
        // Every handle is gone, so the hive file is read afresh.
        auto key = RegKey::Open(root, "Software\\Tarnwell\\Corvane GroupWare Plugin", KEY_READ);
        ASSERT_TRUE(key.ok());
        EXPECT_EQ(key.value().QueryString("SaveMessagesDir").value(), "/data/eml/");
        EXPECT_EQ(key.value().QueryValue("SaveMessagesDir").value(),
                  (RegValue{REG_SZ, "/data/eml/\0"s}));
        EXPECT_EQ(key.value().QueryDword("SaveMessages").value(), 0x01020304u);
        EXPECT_EQ(key.value().QueryValue("SaveMessages").value().data, "\x04\x03\x02\x01"s);
        EXPECT_EQ(key.value().QueryValue("Blob").value(), (RegValue{REG_BINARY, "\x01\x00\xFF"s}));
        EXPECT_EQ(key.value().QueryString("").value(), "default");
    }
}

TEST_F(RegistryTest, HivesAreFilesUnderTheDesktopRoot) {
    CreateKey(HKEY_LOCAL_MACHINE, "A");
    CreateKey(HKEY_CURRENT_USER, "B");
    EXPECT_TRUE(std::filesystem::is_regular_file(root_ / "registry" / "machine.sqlite"));
    EXPECT_TRUE(std::filesystem::is_regular_file(root_ / "registry" / "users.sqlite"));
}

TEST_F(RegistryTest, TypedReadsRejectOtherTypes) {
    RegKey key = CreateKey(HKEY_CURRENT_USER, "Types");
    ASSERT_EQ(key.SetDword("Number", 7), ERROR_SUCCESS);
    ASSERT_EQ(key.SetValue("Short", REG_DWORD, "\x01\x02"s), ERROR_SUCCESS);
    ASSERT_EQ(key.SetValue("Unterminated", REG_SZ, "abc"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetValue("Embedded", REG_SZ, "ab\0cd\0"s), ERROR_SUCCESS);
    EXPECT_EQ(key.QueryString("Number").error(), ERROR_UNSUPPORTED_TYPE);
    EXPECT_EQ(key.QueryDword("Short").error(), ERROR_UNSUPPORTED_TYPE);
    EXPECT_EQ(key.QueryString("Unterminated").value(), "abc");
    EXPECT_EQ(key.QueryString("Embedded").value(), "ab");
}

TEST_F(RegistryTest, NamesFoldAsciiCaseOnlyAndKeepTheirSpelling) {
    RegKey key = CreateKey(HKEY_CURRENT_USER, "Software\\Tarnwell");
    ASSERT_EQ(key.SetString("ShowToolbar", "1"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetString("\xC9t\xE9", "upper"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetString("\xE9t\xE9", "lower"), ERROR_SUCCESS);

    auto same = RegKey::Open(HKEY_CURRENT_USER, "SOFTWARE\\tarnwell", KEY_READ);
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(same.value().QueryString("showtoolbar").value(), "1");
    EXPECT_EQ(same.value().QueryString("\xC9T\xE9").value(), "upper");
    EXPECT_EQ(same.value().QueryString("\xE9t\xE9").value(), "lower");
    EXPECT_EQ(same.value().EnumValue(0).value().name, "ShowToolbar");

    auto parent = RegKey::Open(HKEY_CURRENT_USER, "software", KEY_READ);
    EXPECT_EQ(parent.value().EnumKey(0).value(), "Tarnwell");
}

TEST_F(RegistryTest, MissingKeysAndValuesAreNotFound) {
    RegKey key = CreateKey(HKEY_LOCAL_MACHINE, "Present");
    EXPECT_EQ(RegKey::Open(HKEY_LOCAL_MACHINE, "Present\\Absent", KEY_READ).error(),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.QueryValue("nothing").error(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.DeleteValue("nothing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.DeleteSubKey("Absent"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegKey().QueryValue("x").error(), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, OperationsNeedTheRightsTheKeyWasOpenedWith) {
    CreateKey(HKEY_CURRENT_USER, "Rights\\Child");
    auto open = [](REGSAM access) {
        return std::move(RegKey::Open(HKEY_CURRENT_USER, "Rights", access)).value();
    };
    EXPECT_EQ(open(KEY_READ).SetString("v", "x"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(open(KEY_READ).DeleteValue("v"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(open(KEY_SET_VALUE).QueryValue("v").error(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(open(KEY_SET_VALUE).EnumValue(0).error(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(open(KEY_QUERY_VALUE).EnumKey(0).error(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(open(KEY_READ).CreateSubKey("New", KEY_READ).error(), ERROR_ACCESS_DENIED);
    // Creating what exists only opens it.
    EXPECT_TRUE(open(KEY_READ).CreateSubKey("Child", KEY_READ).ok());

    RegKey writer = open(KEY_QUERY_VALUE | KEY_SET_VALUE);
    EXPECT_EQ(writer.SetString("v", "x"), ERROR_SUCCESS);
    EXPECT_EQ(writer.QueryString("v").value(), "x");
}

TEST_F(RegistryTest, CreateReportsWhetherTheKeyIsNewAndMakesMissingParents) {
    bool created = false;
    ASSERT_TRUE(RegKey::Create(HKEY_LOCAL_MACHINE, "A\\B\\C", KEY_READ, &created).ok());
    EXPECT_TRUE(created);
    ASSERT_TRUE(RegKey::Create(HKEY_LOCAL_MACHINE, "a\\b\\c", KEY_READ, &created).ok());
    EXPECT_FALSE(created);
    EXPECT_TRUE(RegKey::Open(HKEY_LOCAL_MACHINE, "A\\B", KEY_READ).ok());
    // Empty components (leading, doubled or trailing separators) are skipped.
    EXPECT_TRUE(RegKey::Open(HKEY_LOCAL_MACHINE, "\\A\\\\B\\", KEY_READ).ok());
}

TEST_F(RegistryTest, ReadOnlyMachineHiveRefusesEveryChangeButStillReads) {
    {
        RegKey key = CreateKey(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Exchange\\Client");
        ASSERT_EQ(key.SetString("Existing", "yes"), ERROR_SUCCESS);
        CreateKey(HKEY_CLASSES_ROOT, "CLSID");
    }
    SetLocalMachineReadOnly(true);
    const std::string client = "Software\\Microsoft\\Exchange\\Client";
    EXPECT_EQ(RegKey::Open(HKEY_LOCAL_MACHINE, client, KEY_WRITE).error(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegKey::Create(HKEY_LOCAL_MACHINE, client + "\\Extensions", KEY_WRITE).error(),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegKey::Create(HKEY_LOCAL_MACHINE, client + "\\Extensions", KEY_READ).error(),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegKey::Create(HKEY_CLASSES_ROOT, "CLSID\\{x}", KEY_ALL_ACCESS).error(),
              ERROR_ACCESS_DENIED);

    auto reader = RegKey::Create(HKEY_LOCAL_MACHINE, client, KEY_READ);
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(reader.value().QueryString("Existing").value(), "yes");
    auto root = RegKey::Open(HKEY_LOCAL_MACHINE, "", KEY_READ);
    EXPECT_EQ(root.value().DeleteSubTree("Software"), ERROR_ACCESS_DENIED);

    // A key opened for writing before the switch cannot write after it either.
    SetLocalMachineReadOnly(false);
    RegKey writer = CreateKey(HKEY_LOCAL_MACHINE, client);
    SetLocalMachineReadOnly(true);
    EXPECT_EQ(writer.SetString("Existing", "no"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(writer.DeleteValue("Existing"), ERROR_ACCESS_DENIED);

    // The user's hive is not affected.
    RegKey user = CreateKey(HKEY_CURRENT_USER, "Software\\Tarnwell");
    EXPECT_EQ(user.SetString("SkipWizard", "1"), ERROR_SUCCESS);
}

TEST_F(RegistryTest, ReadOnlySwitchComesFromTheEnvironmentByDefault) {
    SetLocalMachineReadOnly(std::nullopt);
    {
        fl::test::ScopedEnv readOnly("FERNLINK_HKLM_READONLY", "1");
        EXPECT_EQ(RegKey::Create(HKEY_LOCAL_MACHINE, "X", KEY_WRITE).error(), ERROR_ACCESS_DENIED);
    }
    fl::test::ScopedEnv writable("FERNLINK_HKLM_READONLY", "0");
    EXPECT_TRUE(RegKey::Create(HKEY_LOCAL_MACHINE, "X", KEY_WRITE).ok());
}

// The loop of the resiliency-list cleaning: delete a matching value and read the same index again,
// otherwise move on. It must visit every value, also two adjacent matches.
TEST_F(RegistryTest, ValueEnumerationStaysInOrderWhileValuesAreDeleted) {
    RegKey key = CreateKey(HKEY_CURRENT_USER, "DisabledItems");
    const std::vector<std::string> names = {"k1", "d1", "d2", "k2", "d3", "k3", "d4"};
    for (const auto& name : names)
        ASSERT_EQ(key.SetString(name, name), ERROR_SUCCESS);
    // Rewriting a value keeps its place.
    ASSERT_EQ(key.SetDword("k1", 1), ERROR_SUCCESS);

    std::uint32_t index = 0;
    while (true) {
        auto value = key.EnumValue(index);
        if (!value) {
            EXPECT_EQ(value.error(), ERROR_NO_MORE_ITEMS);
            break;
        }
        if (value.value().name[0] == 'd') {
            ASSERT_EQ(key.DeleteValue(value.value().name), ERROR_SUCCESS);
        } else {
            ++index;
        }
    }
    std::vector<std::string> left;
    for (std::uint32_t i = 0; auto value = key.EnumValue(i); ++i) {
        left.push_back(value.value().name);
    }
    EXPECT_EQ(left, (std::vector<std::string>{"k1", "k2", "k3"}));
    EXPECT_EQ(key.EnumValue(0).value().type, REG_DWORD);
}

TEST_F(RegistryTest, SubkeysEnumerateInNameOrder) {
    for (const char* name : {"beta", "Alpha", "gamma"})
        CreateKey(HKEY_USERS, "Enum\\"s + name);
    auto key = RegKey::Open(HKEY_USERS, "Enum", KEY_READ);
    std::vector<std::string> seen;
    for (std::uint32_t i = 0; auto name = key.value().EnumKey(i); ++i)
        seen.push_back(name.value());
    EXPECT_EQ(seen, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(key.value().EnumKey(3).error(), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, DeletingKeys) {
    RegKey parent = CreateKey(HKEY_LOCAL_MACHINE, "Tree");
    RegKey leaf = CreateKey(HKEY_LOCAL_MACHINE, "Tree\\Branch\\Leaf");
    ASSERT_EQ(leaf.SetString("v", "x"), ERROR_SUCCESS);

    EXPECT_EQ(parent.DeleteSubKey("Branch"), ERROR_ACCESS_DENIED);  // it has a subkey
    EXPECT_EQ(parent.DeleteSubKey("Branch\\Leaf"), ERROR_SUCCESS);
    EXPECT_EQ(leaf.QueryValue("v").error(), ERROR_KEY_DELETED);
    EXPECT_EQ(leaf.SetString("v", "y"), ERROR_KEY_DELETED);

    CreateKey(HKEY_LOCAL_MACHINE, "Tree\\Branch\\Leaf\\Deeper");
    EXPECT_EQ(parent.DeleteSubTree("Branch"), ERROR_SUCCESS);
    EXPECT_EQ(RegKey::Open(HKEY_LOCAL_MACHINE, "Tree\\Branch", KEY_READ).error(),
              ERROR_FILE_NOT_FOUND);
    // A key made again after the deletion is a new key; the old handle stays dead.
    CreateKey(HKEY_LOCAL_MACHINE, "Tree\\Branch\\Leaf");
    EXPECT_EQ(leaf.QueryValue("v").error(), ERROR_KEY_DELETED);
    EXPECT_EQ(parent.DeleteSubKey(""), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, CurrentUserLivesUnderUsersAndClassesRootUnderTheMachine) {
    RegKey user = CreateKey(HKEY_CURRENT_USER, "Software\\Microsoft\\Office");
    ASSERT_EQ(user.SetString("Seen", "from HKU"), ERROR_SUCCESS);
    RegKey classes = CreateKey(HKEY_CLASSES_ROOT, "CLSID\\{0}");
    ASSERT_EQ(classes.SetString("", "control"), ERROR_SUCCESS);

    auto users = RegKey::Open(HKEY_USERS, "", KEY_READ);
    ASSERT_TRUE(users.ok());
    EXPECT_EQ(users.value().EnumKey(0).value(), CurrentUserSid());
    auto viaUsers =
        RegKey::Open(HKEY_USERS, CurrentUserSid() + "\\Software\\Microsoft\\Office", KEY_READ);
    EXPECT_EQ(viaUsers.value().QueryString("Seen").value(), "from HKU");
    auto viaMachine = RegKey::Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID\\{0}", KEY_READ);
    EXPECT_EQ(viaMachine.value().QueryString("").value(), "control");
}

TEST_F(RegistryTest, ProcessesShareAHiveSafely) {
    // No key is open here, so each child opens the hive on its own connection.
    constexpr int kWriters = 3;
    constexpr int kValues = 40;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t child = fork();
        if (child == 0) {
            bool ok = true;
            for (int v = 0; v < kValues; ++v) {
                auto key = RegKey::Create(HKEY_CURRENT_USER, "Shared", KEY_SET_VALUE);
                ok = ok && key.ok() &&
                     key.value().SetDword(std::to_string(w) + "-" + std::to_string(v), v) ==
                         ERROR_SUCCESS;
            }
            _exit(ok ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto key = RegKey::Open(HKEY_CURRENT_USER, "Shared", KEY_READ);
    ASSERT_TRUE(key.ok());
    EXPECT_TRUE(key.value().EnumValue(kWriters * kValues - 1).ok());
    EXPECT_EQ(key.value().EnumValue(kWriters * kValues).error(), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, UnusableDesktopRootIsAnIoError) {
    std::ofstream(root_ / "file") << "not a directory";
    fl::test::ScopedEnv broken("FERNLINK_DESKTOP_ROOT", (root_ / "file").string());
    EXPECT_EQ(RegKey::Open(HKEY_CURRENT_USER, "", KEY_READ).error(), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(RegKey::Create(HKEY_LOCAL_MACHINE, "A", KEY_READ).error(), ERROR_REGISTRY_IO_FAILED);
}

}  // namespace
}  // namespace win
