// The byte-level helpers of the conversion: encapsulated RTF, one-off identifiers.
#include <gtest/gtest.h>

#include "fernlink/convert/uImportHtmlRtf.h"
#include "fernlink/convert/uImportOneOff.h"

namespace fernlink {
namespace {

TEST(HtmlToEncapsulatedRtf, EscapesAndSeparates) {
    struct Row {
        const char* html;
        const char* rtf;  // between the prefix and the closing brace
    };
    const Row rows[] = {
        {"", ""},
        {"a\\b", "a\\\\b"},
        {"{x}", "\\{x\\}"},
        {"tab\there", "tab here"},
        {"word\r\nnext", "word \r\nnext"},
        {"word \r\nnext", "word \r\nnext"},  // already separated
        {"a\r\n\r\nb", "a\r\n\r\nb"},        // after an empty line nothing is added
        {"ab\r\n{c", "ab \r\n\\{c"},         // both rules on one character
        {"\r\nx", "\r\nx"},                  // too early in the text for a blank
        {"end}", "end\\}"},                  // the very last character too
        {"x\r\n\ty", "x\r\n y"},             // a tab that starts a line is a blank
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.html);
        EXPECT_EQ(HtmlToEncapsulatedRtf(row.html),
                  std::string("{\\rtf1\\ansi\\fromhtml1 ") + row.rtf + "}");
    }
}

TEST(OneOffEntryId, FollowsThePublishedLayout) {
    const mapi::Binary id = OneOffEntryId("Ann", "a@b");
    const mapi::Binary expected{0,    0,    0,    0,    0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3,
                                0x10, 0x19, 0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02,
                                0,    0,    1,    0,    'A',  'n',  'n',  0,    'S',  'M',
                                'T',  'P',  0,    'a',  '@',  'b',  0};
    EXPECT_EQ(id, expected);
    const mapi::Binary list = FlatEntryList(id);
    ASSERT_EQ(list.size(), 12 + id.size());
    EXPECT_EQ(mapi::Binary(list.begin(), list.begin() + 12),
              (mapi::Binary{1, 0, 0, 0, 41, 0, 0, 0, 37, 0, 0, 0}));
    EXPECT_EQ(mapi::Binary(list.begin() + 12, list.end()), id);
}

}  // namespace
}  // namespace fernlink
