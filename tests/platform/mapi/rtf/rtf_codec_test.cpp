// Compressed RTF beyond the corpus: streaming in pieces, damaged input, hostile headers and
// round trips of text that exercises the dictionary ring.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/mapi/rtf/compressor.h"
#include "platform/mapi/rtf/crc.h"
#include "platform/mapi/rtf/decompressor.h"
#include "tests/platform/mapi/rtf/test_bytes.h"

namespace mapi::rtf {
namespace {

using fl::test::ByteVector;

std::string SampleRtf() {
    std::string text = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n";
    for (int i = 0; i < 300; ++i) {
        text += "\\pard\\plain\\f0\\fs20 Line " + std::to_string(i) + " of the {\\b body}\\par\r\n";
    }
    return text + "}";
}

ByteVector Compressed(std::string_view text) {
    auto bytes = Compress(text);
    EXPECT_TRUE(bytes);
    return bytes ? *bytes : ByteVector{};
}

TEST(CompressedRtf, FeedingInPiecesOfAnySizeGivesTheSameText) {
    const std::string text = SampleRtf();
    const ByteVector bytes = Compressed(text);
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{17}, std::size_t{4096}}) {
        SCOPED_TRACE(piece);
        Decompressor decompressor;
        std::string out;
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            const auto chunk = std::span(bytes).subspan(at, std::min(piece, bytes.size() - at));
            ASSERT_TRUE(decompressor.Feed(chunk, out));
        }
        ASSERT_TRUE(decompressor.Finish());
        EXPECT_EQ(out, text);
    }
}

TEST(CompressedRtf, CompressesRepetitiveTextAndRoundTripsAnyBytes) {
    const std::string rtf = SampleRtf();
    EXPECT_LT(Compressed(rtf).size(), rtf.size() / 4);

    // Every byte value, zeros that match the dictionary's unused tail, long runs that overlap
    // the write position, and more than one trip around the 4096-byte ring.
    std::mt19937 random(7);
    std::string mixed;
    for (int i = 0; i < 256; ++i)
        mixed.push_back(static_cast<char>(i));
    mixed += std::string(300, '\0') + std::string(5000, 'x');
    for (int i = 0; i < 20000; ++i)
        mixed.push_back(static_cast<char>("ab\\{} \r\n"[random() % 8]));
    for (int i = 0; i < 3000; ++i)
        mixed.push_back(static_cast<char>(random()));
    for (const std::string& text : {std::string(), std::string("x"), mixed, rtf + rtf}) {
        SCOPED_TRACE(text.size());
        auto back = Decompress(Compressed(text));
        ASSERT_TRUE(back) << back.error().message;
        EXPECT_EQ(*back, text);
    }
}

TEST(CompressedRtf, DamagedInputGivesAClearError) {
    const ByteVector good = Compressed(SampleRtf());
    struct Case {
        const char* name;
        ByteVector bytes;
        Errc code;
    };
    std::vector<Case> cases;
    ByteVector flipped = good;
    flipped[40] ^= 0x55;
    cases.push_back({"content byte changed", flipped, Errc::kCrcMismatch});
    cases.push_back(
        {"cut in the middle", ByteVector(good.begin(), good.begin() + 100), Errc::kTruncated});
    cases.push_back({"header only", ByteVector(good.begin(), good.begin() + 16), Errc::kTruncated});
    ByteVector bad_type = good;
    bad_type[8] = 'X';
    cases.push_back({"unknown type", bad_type, Errc::kUnknownType});
    ByteVector tiny_size = good;
    tiny_size[0] = 3;
    tiny_size[1] = tiny_size[2] = tiny_size[3] = 0;
    cases.push_back({"size below header", tiny_size, Errc::kBadSize});

    // Valid CRC but the text announced is longer than what the contents hold.
    ByteVector short_text = good;
    short_text[7] = 0x7F;
    cases.push_back({"announced text too long", short_text, Errc::kBadEnd});

    // Contents without end marker: a single literal run, CRC fixed up.
    ByteVector no_end = {0,   0,   0, 0, 3, 0, 0,    0,   'L', 'Z',
                         'F', 'u', 0, 0, 0, 0, 0x00, 'a', 'b', 'c'};
    no_end[0] = static_cast<std::uint8_t>(no_end.size() - 4);
    no_end[4] = 5;
    const std::uint32_t crc = Crc32(std::span(no_end).subspan(16));
    for (int i = 0; i < 4; ++i)
        no_end[12 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    cases.push_back({"no end marker", no_end, Errc::kBadEnd});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = Decompress(c.bytes);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, c.code) << result.error().message;
        EXPECT_FALSE(result.error().message.empty());
    }
}

TEST(CompressedRtf, HostileSizesDoNotDriveAllocation) {
    // 4 GiB announced on both sides, a handful of real bytes: the decoder fails on the missing
    // contents without trying to reserve what the header claims.
    ByteVector hostile = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'L',  'Z', 'F',
                          'u',  0,    0,    0,    0,    0xFF, 0x00, 0x00, 0x00, 0x00};
    auto result = Decompress(hostile);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, Errc::kTruncated);
}

TEST(CompressedRtf, TrailingBytesAfterTheAnnouncedContentsAreIgnored) {
    const std::string text = SampleRtf();
    ByteVector bytes = Compressed(text);
    bytes.insert(bytes.end(), {1, 2, 3, 4});
    auto back = Decompress(bytes);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, text);
}

}  // namespace
}  // namespace mapi::rtf
