#include "platform/win/file_version.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_dir.h"

namespace win {
namespace {

TEST(FileVersion, StampRoundTripsAllFourParts) {
    fl::test::TempDir dir;
    const auto file = dir / "Office" / "OUTLOOK.EXE";
    const auto version = FileVersion::FromParts(11, 0, 8312, 65535);
    ASSERT_TRUE(WriteFileVersionStamp(file, version));
    const auto read = GetFileVersionInfo(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, version);
    EXPECT_EQ(read->ms, 0x000B0000u);
    EXPECT_EQ(read->ls, 0x2078FFFFu);
    EXPECT_EQ(read->Release(), 8312);
}

TEST(FileVersion, FilesWithoutAResourceHaveNone) {
    fl::test::TempDir dir;
    EXPECT_FALSE(GetFileVersionInfo(dir / "missing"));
    for (const char* content :
         {"", "FILEVERSION 8,0\n", "FILEVERSION 8,0,0,70000\n", "FILEVERSION 8,0,0,1 extra\n",
          "\x7f"
          "ELF\x02\x01",
          "FILEVERSION -1,0,0,0\n"}) {
        SCOPED_TRACE(content);
        std::ofstream(dir / "f", std::ios::binary | std::ios::trunc) << content;
        EXPECT_FALSE(GetFileVersionInfo(dir / "f"));
    }
}

}  // namespace
}  // namespace win
