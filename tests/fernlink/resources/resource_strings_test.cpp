/*
 * Checks the string and binary resource tables from outside. Texts looked up by numeric identifier
 * and by their identifier's name must agree, and unknown keys give empty results. The embedded
 * icons must parse as Windows icon files of the sizes the command bar expects. The icon checks
 * read the ICO layout directly: a 6-byte ICONDIR, 16-byte directory entries, then a
 * BITMAPINFOHEADER, palette, colour bits and a 1-bit mask.
 */
#include <gtest/gtest.h>

#include <set>

#include "fernlink/resources/uResourceData.h"
#include "fernlink/resources/uResourceStrings.h"

namespace fernlink {
namespace {

TEST(ResourceStrings, TextsByIdentifierAndByName) {
    EXPECT_EQ(LoadResString(IDS_ALL_USERS), "All users");
    EXPECT_EQ(LoadResString(IDS_ALL_DOMAIN_USERS), "All domain users");
    EXPECT_EQ(LoadResString("IDS_ALL_USERS"), "All users");
    EXPECT_EQ(LoadResString("IDS_ALL_DOMAIN_USERS"), "All domain users");
}

// The texts the engine shows, byte for byte, by identifier and by name alike: an identifier used
// twice or a name that points elsewhere shows up here.
TEST(ResourceStrings, EngineTextsAgreeByIdentifierAndByName) {
    struct Case {
        int id;
        const char* name;
        std::string_view text;
    };
    const Case cases[] = {
        {IDS_CONNECTING_TO, "IDS_CONNECTING_TO", "Connecting to"},
        {IDS_FAILED_TO_CONNECT, "IDS_FAILED_TO_CONNECT", "Failed to connect to"},
        {IDS_LOADING_REMOTE_IDS, "IDS_LOADING_REMOTE_IDS", "Loading remote message identifiers..."},
        {IDS_DOWNLOADING, "IDS_DOWNLOADING", "Downloading remote messages..."},
        {IDS_UPLOADING, "IDS_UPLOADING", "Uploading local messages..."},
        {IDS_NO_DELETE_PERMISSION, "IDS_NO_DELETE_PERMISSION",
         "You do not have permission to delete items."},
        {IDS_NO_CHANGE_PERMISSION, "IDS_NO_CHANGE_PERMISSION",
         "You do not have permission to change items.  Your changes have been moved to Deleted "
         "Items."},
        {IDS_NO_ADD_PERMISSION, "IDS_NO_ADD_PERMISSION",
         "You do not have permission to add items.  Your additions have been moved to Deleted "
         "Items."},
        {IDS_UPLOAD_ERROR, "IDS_UPLOAD_ERROR", "There was an error uploading messages."},
        {IDS_IMPORT_ERROR, "IDS_IMPORT_ERROR", "There was an error importing a remote message:"},
        {IDS_REMOTE_HEADERS, "IDS_REMOTE_HEADERS", "Remote message headers:"},
        {IDS_DOWNLOAD_ERROR, "IDS_DOWNLOAD_ERROR", "Download error"},
        {IDS_RENAME_FOLDER_FAILED, "IDS_RENAME_FOLDER_FAILED", "Could not rename folder from"},
        {IDS_RENAME_FOLDER_TO, "IDS_RENAME_FOLDER_TO", "to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadResString(c.id), c.text);
        EXPECT_EQ(LoadResString(c.name), c.text);
    }
}

TEST(ResourceStrings, UnknownEntriesAreEmpty) {
    // Zero and -1 match no identifier, and name lookup is case-sensitive, so the lower-case
    // spelling of a known name finds nothing.
    EXPECT_EQ(LoadResString(0), "");
    EXPECT_EQ(LoadResString(-1), "");
    EXPECT_EQ(LoadResString("ids_all_users"), "");
    EXPECT_EQ(LoadResString(""), "");
}

}  // namespace
}  // namespace fernlink

namespace fernlink {
namespace {

TEST(ResourceData, TheIconIsAWindowsIconFile) {
    auto icon = LoadResData("VeskLogoIcon");
    // The 6-byte ICONDIR and one 16-byte directory entry must be present before any entry field is
    // read.
    ASSERT_GT(icon.size(), 6u + 16u);
    // ICONDIR: reserved 0, type 1 (icon), at least one image
    EXPECT_EQ(icon[0], 0);
    EXPECT_EQ(icon[1], 0);
    EXPECT_EQ(icon[2], 1);
    EXPECT_EQ(icon[3], 0);
    EXPECT_GE(icon[4], 1);
    // the first image lies inside the file
    const auto at = [&](std::size_t i) {
        return std::uint32_t{icon[i]} | std::uint32_t{icon[i + 1]} << 8 |
               std::uint32_t{icon[i + 2]} << 16 | std::uint32_t{icon[i + 3]} << 24;
    };
    EXPECT_LE(std::size_t{at(6 + 8)} + at(6 + 12), icon.size());
    EXPECT_TRUE(LoadResData("Unknown").empty());
}

// What the command bar pastes: one 16 by 16 image of 16 colours, a picture (several colours, some
// pixels see-through) rather than a blank square.
TEST(ResourceData, TheButtonFacesAreSixteenColourIcons) {
    for (const char* name :
         {"MailboxesIcon", "MailboxIcon", "FolderIcon", "SyncIcon", "HelpIcon"}) {
        SCOPED_TRACE(name);
        const auto icon = LoadResData(name);
        // The ICONDIR with its one entry (22 bytes) and the 40-byte BITMAPINFOHEADER must exist
        // before the header is read.
        ASSERT_GT(icon.size(), 22u + 40u);
        const auto word = [&](std::size_t i) { return icon[i] | icon[i + 1] << 8; };
        const auto dword = [&](std::size_t i) {
            return std::uint32_t(word(i)) | std::uint32_t(word(i + 2)) << 16;
        };
        EXPECT_EQ(word(0), 0);
        EXPECT_EQ(word(2), 1);
        // Exactly one image, whose entry gives width, height and palette count of 16 in bytes 6, 7
        // and 8.
        ASSERT_EQ(word(4), 1);
        EXPECT_EQ(icon[6], 16);
        EXPECT_EQ(icon[7], 16);
        EXPECT_EQ(icon[8], 16);
        // Entry fields: the image's byte count at 6+8 and its offset at 6+12.
        const std::size_t size = dword(14), at = dword(18);
        // After the 40-byte header come 16 palette entries of 4 bytes, 16 rows of 16 four-bit
        // pixels (8 bytes each) and 16 mask rows of 16 bits padded to 4 bytes; at offset 22 that
        // makes 22+40+64+128+64 = 318 bytes in all.
        const std::size_t palette = at + 40, pixels = palette + 16 * 4, mask = pixels + 16 * 8;
        ASSERT_EQ(at + size, icon.size());
        ASSERT_EQ(mask + 16 * 4, icon.size());
        EXPECT_EQ(dword(at + 4), 16u);
        EXPECT_EQ(dword(at + 8), 32u);  // the image and its mask
        EXPECT_EQ(word(at + 14), 4);    // bits a pixel
        std::set<int> colours;
        int clear = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // A set mask bit marks a see-through pixel, most significant bit first; x = 9
                // reads byte 1 of the row with mask 0x40.
                if (icon[mask + y * 4 + x / 8] & (0x80 >> (x % 8))) {
                    ++clear;
                    continue;
                }
                const std::uint8_t two = icon[pixels + y * 8 + x / 2];
                // Two pixels share a byte, the even one in the high nibble; only opaque pixels
                // count towards the colours.
                colours.insert(x % 2 == 0 ? two >> 4 : two & 0x0f);
            }
        EXPECT_GE(colours.size(), 3u);
        // Fewer than half of the 256 pixels may be see-through.
        EXPECT_LT(clear, 16 * 16 / 2);
    }
}

}  // namespace
}  // namespace fernlink
