// Registration with Outlook: the two extension values, what the host's loader reads of them, and
// the caches cleaned on the way (the extension configuration file, extend.dat, DisabledItems).

#include <gtest/gtest.h>

#include <fstream>

#include "fernlink/outlook/uInstall.h"
#include "platform/outlook/extensions/extension_registration.h"
#include "platform/win/registry.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fernlink {
namespace {

namespace fs = std::filesystem;
using outlook::ExtensionInterface;

// The path written into registrations. Tests compare it byte for byte and in upper case.
constexpr std::string_view kDll = "/opt/Corvane/lib/libfernlink.so";
// The App Paths key whose "Path" value names Outlook's folder for FindExtensionConfigFolder.
constexpr std::string_view kAppPaths =
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\OUTLOOK.EXE";
constexpr std::string_view kDisabled11 =
    "\\Software\\Microsoft\\Office\\11.0\\Outlook\\Resiliency\\DisabledItems";
constexpr std::string_view kDisabled10 =
    "\\Software\\Microsoft\\Office\\10.0\\Outlook\\Resiliency\\DisabledItems";

// Creates the parent folders and overwrites the file, so it also restores files a call under test
// removed.
void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Create opens the key or makes it. On failure the test is marked failed and a default RegKey is
// returned, so the test goes on and its later expectations fail.
win::RegKey Key(win::RootKey root, std::string_view path) {
    auto key = win::RegKey::Create(root, path, win::KEY_ALL_ACCESS);
    EXPECT_TRUE(key.ok()) << path;
    return key.ok() ? std::move(key.value()) : win::RegKey();
}

// Enumerates by index until EnumValue fails, so the result is in enumeration order. Tests rely on
// that order, for example the other extension value coming first.
std::vector<win::RegNamedValue> Values(const win::RegKey& key) {
    std::vector<win::RegNamedValue> values;
    for (std::uint32_t i = 0;; ++i) {
        auto value = key.EnumValue(i);
        if (!value) break;
        values.push_back(value.value());
    }
    return values;
}

std::vector<std::string> ValueNames(const win::RegKey& key) {
    std::vector<std::string> names;
    for (const auto& value : Values(key))
        names.push_back(value.name);
    return names;
}

// A DisabledItems entry: kind, the name's byte length, a word not examined, the UTF-16 name with
// its NUL (left out when `terminate` is false) and what follows.
std::string DisabledItem(std::string_view name, std::uint32_t kind = 1, bool terminate = true,
                         std::string_view tail = "desc", std::optional<std::uint32_t> length = {}) {
    // Little-endian bytes: 518 (0x206) becomes 06 02 00 00.
    auto le32 = [](std::uint32_t v) {
        std::string out(4, '\0');
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return out;
    };
    std::string utf16;
    // Widens each char by appending a zero byte, which is only right for ASCII names.
    for (char c : name) {
        utf16 += c;
        utf16 += '\0';
    }
    if (terminate) utf16 += std::string(2, '\0');
    // A 12-byte header, then the name. For kDll's 31 characters the name takes 62 bytes plus 2 for
    // the NUL, so the default length is 64. DisabledItem("a", 1, true, "") is 12 + 4 = 16 bytes in
    // all.
    return le32(kind) + le32(length.value_or(static_cast<std::uint32_t>(utf16.size()))) + le32(0) +
           utf16 + std::string(tail);
}

class InstallTest : public ::testing::Test {
protected:
    InstallTest() { win::SetLocalMachineReadOnly(false); }
    ~InstallTest() override { win::SetLocalMachineReadOnly(std::nullopt); }

    // Outlook installed in <root>/Office with "Path" naming that folder.
    fs::path InstallOutlook() {
        const fs::path office = root_ / "Office";
        fs::create_directories(office);
        EXPECT_EQ(Key(win::HKEY_LOCAL_MACHINE, kAppPaths).SetString("Path", office.string()),
                  win::ERROR_SUCCESS);
        return office;
    }

    // A user key under HKEY_USERS whose "Local AppData" is <root>/<user>/local, holding an
    // extend.dat; returns that file.
    fs::path AddUserWithExtendDat(const std::string& user) {
        // The folder layout is <root>/<user>/local/Microsoft/Outlook/extend.dat, with the local
        // folder registered as that user's "Local AppData".
        const fs::path local = root_ / user / "local";
        const fs::path file = local / "Microsoft" / "Outlook" / "extend.dat";
        Touch(file);
        EXPECT_EQ(Key(win::HKEY_USERS,
                      user + "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell "
                             "Folders")
                      .SetString("Local AppData", local.string()),
                  win::ERROR_SUCCESS);
        return file;
    }

    fl::test::TempDir root_;
    fl::test::ScopedEnv env_{"FERNLINK_DESKTOP_ROOT", root_.path().string()};
};

TEST_F(InstallTest, RegisteringTwiceLeavesTheValuesTheLoaderReads) {
    ASSERT_TRUE(RegisterExtension(kDll));
    // Registering again must not add a second value.
    ASSERT_TRUE(RegisterExtension(kDll));
    auto key = Key(win::HKEY_LOCAL_MACHINE, kExtensionsKeyPath);
    const auto values = Values(key);
    // Two values: the other extension's, which the test never writes, and ours.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0],
              (win::RegNamedValue{
                  "Outlook Setup Extension", win::REG_SZ,
                  std::string("4.0;Outxxx.dll;7;000000000000000;0000000000;OutXXX\0", 51)}));
    EXPECT_EQ(values[1].name, "Corvane GroupWare");
    EXPECT_EQ(values[1].type, win::REG_SZ);
    // Our value's data also ends in exactly one NUL.
    EXPECT_EQ(values[1].data,
              "4.0;" + std::string(kDll) + ";1;11000000000101;1100010" + std::string(1, '\0'));

    // The host's loader: our value is usable, Outlook's own is not a library of ours to load.
    const auto read = outlook::ReadExtensionRegistrations();
    const auto ours = std::find_if(read.registrations.begin(), read.registrations.end(),
                                   [](const auto& r) { return r.name == "Corvane GroupWare"; });
    ASSERT_NE(ours, read.registrations.end());
    EXPECT_EQ(ours->path, kDll);
    EXPECT_EQ(ours->entry, "1");
    // Every context from 1 to kContextCount is tried, and only 1, 2, 12 and 14 may report true.
    for (com::ULONG context = 1; context <= outlook::kContextCount; ++context) {
        SCOPED_TRACE(context);
        EXPECT_EQ(ours->InContext(context),
                  context == 1 || context == 2 || context == 12 || context == 14);
    }
    EXPECT_TRUE(ours->OffersInterface(ExtensionInterface::Commands));
    EXPECT_TRUE(ours->OffersInterface(ExtensionInterface::UserEvents));
    EXPECT_TRUE(ours->OffersInterface(ExtensionInterface::PropertySheets));
    EXPECT_FALSE(ours->OffersInterface(ExtensionInterface::SessionEvents));
    EXPECT_FALSE(ours->OffersInterface(ExtensionInterface::MessageEvents));
}

TEST_F(InstallTest, UnregisteringSucceedsAlsoWhenTheValueIsGone) {
    const fs::path extendDat = AddUserWithExtendDat("S-1-5-21-1");
    ASSERT_TRUE(RegisterExtension(kDll));
    Touch(extendDat);  // Outlook ran again in between
    // Unregistering removes our value and deletes the extend.dat that was written again.
    ASSERT_TRUE(UnregisterExtension());
    auto key = Key(win::HKEY_LOCAL_MACHINE, kExtensionsKeyPath);
    EXPECT_EQ(ValueNames(key), std::vector<std::string>{"Outlook Setup Extension"});
    EXPECT_FALSE(fs::exists(extendDat));
    // A second unregister, with the value already gone, still reports success and leaves the other
    // value.
    EXPECT_TRUE(UnregisterExtension());
    EXPECT_EQ(ValueNames(key), std::vector<std::string>{"Outlook Setup Extension"});
}

TEST_F(InstallTest, ARegistrationWithoutAUsablePathFailsButStillCleans) {
    const fs::path extendDat = AddUserWithExtendDat("S-1-5-21-1");
    // An empty path fails and writes no value, yet extend.dat is still deleted.
    EXPECT_FALSE(RegisterExtension(""));
    EXPECT_EQ(ValueNames(Key(win::HKEY_LOCAL_MACHINE, kExtensionsKeyPath)),
              std::vector<std::string>{"Outlook Setup Extension"});
    EXPECT_FALSE(fs::exists(extendDat));
}

TEST_F(InstallTest, AReadOnlyMachineHiveTouchesNothing) {
    const fs::path office = InstallOutlook();
    const fs::path ecf = office / "Addins" / "CorvaneGroupWare.ECF";
    Touch(ecf);
    const fs::path extendDat = AddUserWithExtendDat("S-1-5-21-1");
    auto disabled = Key(win::HKEY_USERS, "S-1-5-21-1" + std::string(kDisabled11));
    // Writes a disabled entry naming this library so that the registration below removes it.
    ASSERT_EQ(disabled.SetBinary("x", DisabledItem(kDll)), win::ERROR_SUCCESS);
    ASSERT_TRUE(RegisterExtension(kDll));
    // The registration just done removed these, so they are recreated to see whether the read-only
    // calls touch them.
    Touch(ecf);
    Touch(extendDat);
    ASSERT_EQ(disabled.SetBinary("x", DisabledItem(kDll)), win::ERROR_SUCCESS);

    // With the machine hive read-only, both calls fail. Files, disabled entries and the earlier
    // registration's value all stay as they were.
    win::SetLocalMachineReadOnly(true);
    EXPECT_FALSE(RegisterExtension(kDll));
    EXPECT_FALSE(UnregisterExtension());
    win::SetLocalMachineReadOnly(false);
    EXPECT_TRUE(fs::exists(ecf));
    EXPECT_TRUE(fs::exists(extendDat));
    EXPECT_EQ(ValueNames(disabled), std::vector<std::string>{"x"});
    EXPECT_EQ(ValueNames(Key(win::HKEY_LOCAL_MACHINE, kExtensionsKeyPath)),
              (std::vector<std::string>{"Outlook Setup Extension", "Corvane GroupWare"}));
}

TEST_F(InstallTest, FindsOutlooksExtensionFolder) {
    struct Case {
        const char* name;
        std::vector<std::string> folders;  // below Outlook's folder
        std::vector<std::string> files;
        std::string expected;  // relative to Outlook's folder; "." for the folder itself
    };
    // Order of preference: Addins, then Complts, then Suplemen, then any folder holding a file
    // whose extension is ECF in any case, else Outlook's folder. A loose x.ecf in Outlook's
    // folder, or a file named just "ecf", does not count.
    const Case cases[] = {
        {"Addins first", {"Suplemen", "Complts", "Addins"}, {}, "Addins"},
        {"then Complts", {"Suplemen", "Complts"}, {}, "Complts"},
        {"then Suplemen", {"Suplemen", "Other"}, {"Other/a.ecf"}, "Suplemen"},
        {"else a folder holding an ECF file",
         {"Empty", "Office10"},
         {"Empty/readme.txt", "Office10/MAPI.Ecf"},
         "Office10"},
        {"else Outlook's folder", {"Empty"}, {"x.ecf", "Empty/ecf"}, "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path office = InstallOutlook();
        for (const auto& folder : c.folders)
            fs::create_directories(office / folder);
        for (const auto& file : c.files)
            Touch(office / file);
        EXPECT_EQ(FindExtensionConfigFolder(), c.expected == "." ? office : office / c.expected);
        // Removed so the next case starts from an empty folder, which InstallOutlook recreates.
        fs::remove_all(office);
    }
}

TEST_F(InstallTest, DeletesTheConfigurationFileOnlyInOutlooksFolder) {
    // No Outlook registered: nothing is guessed.
    EXPECT_EQ(FindExtensionConfigFolder(), fs::path());
    auto appPaths = Key(win::HKEY_LOCAL_MACHINE, kAppPaths);
    // A DWORD "Path" and an empty string are both treated as no folder.
    ASSERT_EQ(appPaths.SetDword("Path", 1), win::ERROR_SUCCESS);
    EXPECT_EQ(FindExtensionConfigFolder(), fs::path());
    ASSERT_EQ(appPaths.SetString("Path", ""), win::ERROR_SUCCESS);
    EXPECT_EQ(FindExtensionConfigFolder(), fs::path());

    const fs::path office = InstallOutlook();
    // The lower-case name still matches, so the match ignores case. Only the file in the found
    // folder is removed; another ECF there and a same-named file in Outlook's own folder stay.
    const fs::path ours = office / "Addins" / "corvanegroupware.ecf";
    const fs::path other = office / "Addins" / "Other.ECF";
    const fs::path beside = office / "CorvaneGroupWare.ECF";
    Touch(ours);
    Touch(other);
    Touch(beside);
    ASSERT_TRUE(RegisterExtension(kDll));
    EXPECT_FALSE(fs::exists(ours));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(beside));
    ASSERT_TRUE(RegisterExtension(kDll));  // a missing file is no error

    // Unregistering leaves a configuration file alone.
    Touch(ours);
    // Our configuration file is still there after unregistering.
    ASSERT_TRUE(UnregisterExtension());
    EXPECT_TRUE(fs::exists(ours));
}

TEST_F(InstallTest, DeletesEveryUsersExtendDat) {
    const fs::path first = AddUserWithExtendDat("S-1-5-21-1");
    const fs::path second = AddUserWithExtendDat("S-1-5-21-2");
    // Only extend.dat is deleted; other files beside it stay.
    const fs::path beside = first.parent_path() / "outcmd.dat";
    Touch(beside);
    // Users without the shell folder, with an empty one, with one that is too long to read.
    (void)Key(win::HKEY_USERS, "S-1-5-21-3\\Software");
    ASSERT_EQ(Key(win::HKEY_USERS,
                  "S-1-5-21-4\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell "
                  "Folders")
                  .SetString("Local AppData", ""),
              win::ERROR_SUCCESS);
    // A 250-character folder name. Its extend.dat survives the deletion.
    const fs::path longLocal = root_ / std::string(250, 'l');
    Touch(longLocal / "Microsoft" / "Outlook" / "extend.dat");
    ASSERT_EQ(Key(win::HKEY_USERS,
                  "S-1-5-21-5\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell "
                  "Folders")
                  .SetString("Local AppData", longLocal.string()),
              win::ERROR_SUCCESS);

    // Users without a shell folder or with an empty one are skipped without stopping the others.
    DeleteExtendDat();
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::exists(beside));
    EXPECT_TRUE(fs::exists(longLocal / "Microsoft" / "Outlook" / "extend.dat"));
    DeleteExtendDat();  // nothing left to delete is no error
}

TEST(DisabledItemTest, RecognisesEntriesThatNameTheLibrary) {
    const std::string dll(kDll);
    std::string upper = dll;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The reference entry: kind 1, a 64-byte name with its NUL, and "desc".
    const std::string exact = DisabledItem(dll);
    struct Case {
        const char* name;
        std::string data;
        bool matches;
    };
    // Letter case is ignored, but a prefix of the path or kind 2 does not match. The length field
    // need not equal the name's real size: 518 still matches a 64-byte name, while 520 and the odd
    // 63 do not. The last-but-one row is 12 + 62 + 1 = 75 bytes, cutting the NUL in half.
    const Case cases[] = {
        {"the library", exact, true},
        {"in other letter case", DisabledItem(upper), true},
        {"nothing after the NUL", DisabledItem(dll, 1, true, ""), true},
        {"another library", DisabledItem("/opt/Corvane/lib/libother.so"), false},
        {"a prefix of the path", DisabledItem(dll.substr(0, dll.size() - 3)), false},
        {"kind 2", DisabledItem(dll, 2), false},
        {"an odd name length", DisabledItem(dll, 1, true, "desc", 63), false},
        {"a name length of 520", DisabledItem(dll, 1, true, "desc", 520), false},
        {"a name length of 518", DisabledItem(dll, 1, true, "desc", 518), true},
        {"16 bytes only", DisabledItem("a", 1, true, "").substr(0, 16), false},
        {"no NUL inside the data", DisabledItem(dll, 1, false, ""), false},
        {"the NUL's second byte beyond the data", exact.substr(0, 12 + 2 * dll.size() + 1), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsDisabledItemFor(c.data, dll), c.matches);
    }
    // An empty name matches nothing, not even an entry with an empty name.
    EXPECT_FALSE(IsDisabledItemFor(DisabledItem(""), ""));
    // The name is read into a buffer of 260 bytes with its NUL.
    const std::string fits(259, 'a');
    const std::string tooLong(260, 'a');
    // With the length field at 2, a 259-character name still matches, while a 260-character one
    // does not.
    EXPECT_TRUE(IsDisabledItemFor(DisabledItem(fits, 1, true, "", 2), fits));
    EXPECT_FALSE(IsDisabledItemFor(DisabledItem(tooLong, 1, true, "", 2), tooLong));
}

TEST_F(InstallTest, RegistrationRemovesTheDisabledItemsOfTheLibraryOnly) {
    auto first11 = Key(win::HKEY_USERS, "S-1-5-21-1" + std::string(kDisabled11));
    auto first10 = Key(win::HKEY_USERS, "S-1-5-21-1" + std::string(kDisabled10));
    auto second11 = Key(win::HKEY_USERS, "S-1-5-21-2" + std::string(kDisabled11));
    auto office12 = Key(win::HKEY_USERS,
                        "S-1-5-21-2\\Software\\Microsoft\\Office\\12.0\\Outlook\\Resiliency\\"
                        "DisabledItems");
    std::string upper(kDll);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // SetBinary reports success as 0.
    ASSERT_EQ(first11.SetBinary("keep1", DisabledItem("/usr/lib/libother.so")), 0);
    ASSERT_EQ(first11.SetBinary("ours1", DisabledItem(kDll)), 0);
    // ours1 and ours2 sit side by side to check that removing one entry does not leave the one
    // after it.
    ASSERT_EQ(first11.SetBinary("ours2", DisabledItem(upper)), 0);  // adjacent to the first
    // Names the library but carries a 1100-byte tail. It is kept, and ours3 after it is still
    // removed.
    ASSERT_EQ(first11.SetBinary("huge", DisabledItem(kDll, 1, true, std::string(1100, 'x'))), 0);
    ASSERT_EQ(first11.SetBinary("ours3", DisabledItem(kDll)), 0);  // after a value too large
    ASSERT_EQ(first11.SetBinary("keep2", DisabledItem(kDll, 2)), 0);
    ASSERT_EQ(first10.SetBinary("ours", DisabledItem(kDll)), 0);
    ASSERT_EQ(second11.SetBinary("ours", DisabledItem(kDll)), 0);
    // An entry without the NUL is kept even though it names the library.
    ASSERT_EQ(second11.SetBinary("unterminated", DisabledItem(kDll, 1, false, "")), 0);
    ASSERT_EQ(office12.SetBinary("ours", DisabledItem(kDll)), 0);

    // Registering cleans the 11.0 and 10.0 lists of every user.
    ASSERT_TRUE(RegisterExtension(kDll));
    EXPECT_EQ(ValueNames(first11), (std::vector<std::string>{"keep1", "huge", "keep2"}));
    EXPECT_TRUE(ValueNames(first10).empty());
    EXPECT_EQ(ValueNames(second11), std::vector<std::string>{"unterminated"});
    EXPECT_EQ(ValueNames(office12), std::vector<std::string>{"ours"});  // not a list we clean
}

}  // namespace
}  // namespace fernlink
