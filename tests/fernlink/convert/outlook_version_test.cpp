/*
 * Tests GetOutlookVersion. The function follows the Outlook app-path registry key to an executable
 * and reads the version resource of that file. A missing key, a missing file and a missing
 * resource each make it return false, and the first failure leaves the struct output zeroed. Once
 * the file carries a version stamp, the four-part overload returns its parts in order.
 */
#include <fstream>

#include "fernlink/store/uUtilsOutlookVersion.h"
#include "platform/win/file_version.h"
#include "platform/win/registry.h"
#include "tests/fernlink/convert/convert_test_env.h"

namespace fernlink::test {
namespace {

TEST_F(ConvertTest, OutlookVersionComesFromTheFileTheAppPathNames) {
    TOutlookVersion version{1, 2, 3, 4};
    EXPECT_FALSE(GetOutlookVersion(version));  // no key
    EXPECT_EQ(version, TOutlookVersion{});

    auto key =
        win::RegKey::Create(win::HKEY_LOCAL_MACHINE, kOutlookAppPathKey, win::KEY_ALL_ACCESS);
    ASSERT_TRUE(key.ok());
    const auto exe = root_.path() / "Office" / "OUTLOOK.EXE";
    ASSERT_EQ(key.value().SetString("", exe.string()), win::ERROR_SUCCESS);
    EXPECT_FALSE(GetOutlookVersion(version));  // no file

    std::filesystem::create_directories(exe.parent_path());
    { std::ofstream(exe) << "no version here\n"; }
    EXPECT_FALSE(GetOutlookVersion(version));  // no version resource

    ASSERT_TRUE(win::WriteFileVersionStamp(exe, win::FileVersion::FromParts(8, 4, 2, 7)));
    std::uint16_t major = 0, minor = 0, release = 0, build = 0;
    ASSERT_TRUE(GetOutlookVersion(major, minor, release, build));
    EXPECT_EQ((TOutlookVersion{major, minor, release, build}), (TOutlookVersion{8, 4, 2, 7}));
}

}  // namespace
}  // namespace fernlink::test
