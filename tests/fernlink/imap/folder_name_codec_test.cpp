#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fernlink/imap/uObjectsFolderNameCodec.h"
#include "tests/fernlink/imap/json_reader.h"
#include "tests/support/test_paths.h"

namespace fernlink {
namespace {

using namespace std::string_literals;

struct CodecCase {
    std::string text;     // 8-bit
    std::string encoded;  // on the wire
};

TEST(FolderNameCodec, EncodesAndDecodesTheDocumentedCases) {
    const CodecCase cases[] = {
        {"", ""},
        {"Contacts", "Contacts"},
        {"Tom & Jerry/&&", "Tom &- Jerry/&-&-"},
        {"\xE9", "&AOk-"},
        {"Caf\xE9", "Caf&AOk-"},
        {"\xE9\xE8", "&AOkA6A-"},      // adjacent: one run
        {"\xE9x\xE8", "&AOk-x&AOg-"},  // a printable character splits the run
        {"\xE9 \xE8", "&AOk- &AOg-"},
        {"a\x7F\x01\tb", "a&AH8AAQAJ-b"},  // DEL and control characters are shifted too
        {"\0"s, "&AAA-"},
        {"Entw\xFCrfe/Gel\xF6scht", "Entw&APw-rfe/Gel&APY-scht"},
        {"\xFF\xFE\xFD\xFC", "&AP8A,gD9APw-"},  // "," stands for "/"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(EncodeFolderName(c.text), c.encoded);
        EXPECT_EQ(DecodeFolderName(c.encoded), c.text);
    }
}

TEST(FolderNameCodec, DecodesLeniently) {
    const CodecCase cases[] = {
        {"&", "&-"},
        {"A&B", "A&B"},  // no "-" follows: copied
        {"A&B&C", "A&B&C"},
        {"&Jjo!", "&Jjo!"},
        {"a-b", "a-b"},
        {"&-\xE9", "&--&AOk-"},
        {"\x3A", "&Jjo-"},  // U+263A keeps its low byte
        {"\x3A!", "&Jjo-!"},
        {"\xE9", "&AOkA-"},          // an odd trailing byte is dropped
        {"\xE9", "&AOk=-"},          // explicit padding is accepted
        {"\xFF", "&AP/-"},           // so is "/" for ","
        {"\xE9\xE9", "&AOk-&AOk-"},  // two runs where one would do
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(DecodeFolderName(c.encoded), c.text);
    }
}

TEST(FolderNameCodec, ReturnsTheInputWhenARunIsNotBase64) {
    for (std::string bad : {"&A-", "x&A!B-", "INBOX/&AAA=A-", "&AOk?-", "&AOk-&====-", "&AOk=A-"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(DecodeFolderName(bad), bad);
    }
}

TEST(FolderNameCodec, EveryByteSurvivesTheRoundTrip) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const char c = static_cast<char>(b);
        for (const std::string& text :
             {std::string(1, c), "x"s + c + "&", "&"s + c + c + "x", std::string(3, c) + "&&"}) {
            const std::string encoded = EncodeFolderName(text);
            for (unsigned char e : encoded)
                ASSERT_TRUE(e >= 0x20 && e <= 0x7E) << encoded;
            EXPECT_EQ(DecodeFolderName(encoded), text);
        }
    }
}

// The corpus vectors, within the codec's 8-bit rules: a decoded text within Latin-1 must encode
// and decode exactly; for any other text, decoding keeps the low byte of each UTF-16 unit.
class FolderNameCorpus : public ::testing::Test {
protected:
    static fl::test::JsonValue LoadVectors() {
        std::ifstream in(fl::test::CorporaDir() / "imap-mutf7" / "vectors.json", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return fl::test::ParseJson(text.str());
    }

    static bool ToLatin1(const std::u16string& text, std::string& out) {
        out.clear();
        for (char16_t unit : text) {
            if (unit > 0xFF) return false;
            out += static_cast<char>(unit);
        }
        return true;
    }

    static std::string LowBytes(const std::u16string& text) {
        std::string out;
        for (char16_t unit : text)
            out += static_cast<char>(unit & 0xFF);
        return out;
    }
};

TEST_F(FolderNameCorpus, VectorsPassWithinTheEightBitRules) {
    FL_REQUIRE_CORPORA();
    const auto vectors = LoadVectors();
    int exact = 0;
    int lowByte = 0;
    for (const auto& vector : vectors["vectors"].Array()) {
        const std::string direction = fl::test::Ascii(vector["direction"].String());
        if (direction != "both") continue;
        const std::string encoded = fl::test::Ascii(vector["encoded"].String());
        const std::u16string& decoded = vector["decoded"].String();
        SCOPED_TRACE(encoded);
        if (encoded == "(same character)") {
            // The rule row: printable ASCII other than "&" encodes to itself.
            for (char c = 0x20; c <= 0x7E; ++c) {
                const std::string one(1, c);
                EXPECT_EQ(EncodeFolderName(one), c == '&' ? "&-" : one);
                EXPECT_EQ(DecodeFolderName(EncodeFolderName(one)), one);
            }
            continue;
        }
        std::string latin1;
        if (ToLatin1(decoded, latin1)) {
            EXPECT_EQ(EncodeFolderName(latin1), encoded);
            EXPECT_EQ(DecodeFolderName(encoded), latin1);
            ++exact;
        } else {
            EXPECT_EQ(DecodeFolderName(encoded), LowBytes(decoded));
            ++lowByte;
        }
    }
    // The corpus holds both kinds; an empty or unreadable file must not pass quietly.
    EXPECT_GT(exact, 50);
    EXPECT_GT(lowByte, 15);
}

// The vectors a strict decoder rejects are read by the lenient rules instead: no "-" after the
// "&" keeps the text as it came, and a superfluous shift is two runs decoded one after the other.
TEST_F(FolderNameCorpus, StrictlyInvalidVectorsDecodeLeniently) {
    FL_REQUIRE_CORPORA();
    const auto vectors = LoadVectors();
    int seen = 0;
    for (const auto& vector : vectors["vectors"].Array()) {
        if (fl::test::Ascii(vector["direction"].String()) != "invalid") continue;
        const std::string encoded = fl::test::Ascii(vector["encoded"].String());
        SCOPED_TRACE(encoded);
        ++seen;
        if (encoded == "&Jjo!") {
            EXPECT_EQ(DecodeFolderName(encoded), "&Jjo!");
        } else if (encoded == "&U,BTFw-&ZeVnLIqe-") {
            EXPECT_EQ(DecodeFolderName(encoded), LowBytes(u"\u53f0\u5317\u65e5\u672c\u8a9e"));
        } else {
            ADD_FAILURE() << "a new invalid vector: decide how it decodes";
        }
    }
    EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace fernlink
