#include "platform/mime/transfer_encoding.h"

#include <gtest/gtest.h>

namespace mime {
namespace {

TEST(Base64, MatchesTheRfc4648Vectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [data, encoded] : vectors) {
        SCOPED_TRACE(data);
        EXPECT_EQ(Base64Encode(data), encoded);
    }
    EXPECT_EQ(Base64Encode(std::string("\xff\xfe\x00", 3)), "//4A");
}

TEST(QuotedPrintable, EscapesWhatCouldBeMisreadAndKeepsLinesShort) {
    const std::vector<std::string> lines = {
        "--=_boundary",
        "tab\tend\t",
        "cr\rinside",
        std::string(80, 'a'),
        std::string(74, 'b') + "\xe9",
    };
    EXPECT_EQ(QuotedPrintableEncode(lines),
              (std::vector<std::string>{"--=3D_boundary", "tab\tend=09", "cr=0Dinside",
                                        std::string(75, 'a') + "=", "aaaaa",
                                        std::string(74, 'b') + "=", "=E9"}));
}

}  // namespace
}  // namespace mime
