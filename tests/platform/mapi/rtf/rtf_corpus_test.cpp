// The compressed-RTF corpus: worked examples, CRC vectors, rejections, partial decodes and
// real-world bodies, all as listed in its manifest.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/mapi/rtf/compressor.h"
#include "platform/mapi/rtf/crc.h"
#include "platform/mapi/rtf/decompressor.h"
#include "tests/platform/mapi/rtf/test_bytes.h"
#include "tests/support/test_paths.h"

namespace mapi::rtf {
namespace {

using fl::test::ByteVector;
using fl::test::FromHex;

std::filesystem::path CorpusDir() {
    return fl::test::CorporaDir() / "compressed-rtf";
}

nlohmann::json Manifest() {
    std::ifstream in(CorpusDir() / "manifest.json");
    return nlohmann::json::parse(in);
}

std::uint32_t ParseHex32(const std::string& text) {
    return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
}

std::vector<nlohmann::json> VectorsOfKind(const std::string& prefix) {
    std::vector<nlohmann::json> out;
    const auto manifest = Manifest();
    for (const auto& v : manifest["vectors"]) {
        if (v["kind"].get<std::string>().rfind(prefix, 0) == 0) out.push_back(v);
    }
    return out;
}

TEST(CompressedRtfCorpus, WorkedExamplesDecompressAndCompressByteForByte) {
    FL_REQUIRE_CORPORA();
    const auto vectors = VectorsOfKind("decompress+compress");
    ASSERT_FALSE(vectors.empty());
    for (const auto& v : vectors) {
        SCOPED_TRACE(v["id"].get<std::string>());
        const ByteVector compressed = FromHex(v["compressed_hex"].get<std::string>());
        const std::string text = v["expected_ascii"];
        auto decoded = Decompress(compressed);
        ASSERT_TRUE(decoded) << decoded.error().message;
        EXPECT_EQ(*decoded, text);
        auto header = ParseHeader(compressed);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->crc, ParseHex32(v["header"]["crc"]));
        auto encoded = Compress(text);
        ASSERT_TRUE(encoded);
        EXPECT_EQ(*encoded, compressed);
    }
}

TEST(CompressedRtfCorpus, DecompressOnlyVectorsIncludingUncompressedForm) {
    FL_REQUIRE_CORPORA();
    const auto vectors = VectorsOfKind("decompress");
    ASSERT_GE(vectors.size(), 3u);
    for (const auto& v : vectors) {
        SCOPED_TRACE(v["id"].get<std::string>());
        auto decoded = Decompress(FromHex(v["compressed_hex"].get<std::string>()));
        ASSERT_TRUE(decoded) << decoded.error().message;
        EXPECT_EQ(*decoded, v["expected_ascii"].get<std::string>());
    }
}

TEST(CompressedRtfCorpus, UncompressedFormIsWrittenAsInTheVector) {
    FL_REQUIRE_CORPORA();
    const auto vectors = VectorsOfKind("compress(compressed=False)");
    ASSERT_FALSE(vectors.empty());
    for (const auto& v : vectors) {
        SCOPED_TRACE(v["id"].get<std::string>());
        auto stored = StoreUncompressed(v["expected_ascii"].get<std::string>());
        ASSERT_TRUE(stored);
        EXPECT_EQ(*stored, FromHex(v["compressed_hex"].get<std::string>()));
    }
}

TEST(CompressedRtfCorpus, RejectionVectorsFailWithAnError) {
    FL_REQUIRE_CORPORA();
    const auto vectors = VectorsOfKind("reject");
    ASSERT_GE(vectors.size(), 4u);
    for (const auto& v : vectors) {
        SCOPED_TRACE(v["id"].get<std::string>());
        auto decoded = Decompress(FromHex(v["compressed_hex"].get<std::string>()));
        ASSERT_FALSE(decoded);
        EXPECT_FALSE(decoded.error().message.empty());
    }
}

TEST(CompressedRtfCorpus, RoundTripVectors) {
    FL_REQUIRE_CORPORA();
    const auto vectors = VectorsOfKind("roundtrip");
    ASSERT_EQ(vectors.size(), 2u);
    for (const auto& v : vectors) {
        SCOPED_TRACE(v["id"].get<std::string>());
        std::string text;
        if (v.contains("input_ascii")) {
            text = v["input_ascii"];
        } else {
            // The recipe: a prefix, "testtest" until at least 4096 bytes, then a closing brace.
            text = "{\\rtf1\\ansi\\ansicpg1252\\pard hello world";
            while (text.size() < 4096)
                text += "testtest";
            text += "}";
        }
        auto encoded = Compress(text);
        ASSERT_TRUE(encoded);
        auto decoded = Decompress(*encoded);
        ASSERT_TRUE(decoded) << decoded.error().message;
        EXPECT_EQ(*decoded, text);
    }
}

TEST(CompressedRtfCorpus, CrcVectors) {
    FL_REQUIRE_CORPORA();
    const auto manifest = Manifest();
    ASSERT_FALSE(manifest["crc_vectors"].empty());
    for (const auto& v : manifest["crc_vectors"]) {
        SCOPED_TRACE(v["data_hex"].get<std::string>());
        EXPECT_EQ(Crc32(FromHex(v["data_hex"].get<std::string>())), ParseHex32(v["crc32_lzfu"]));
    }
}

TEST(CompressedRtfCorpus, TruncatedInputYieldsTheTextDecodedSoFar) {
    FL_REQUIRE_CORPORA();
    const auto manifest = Manifest();
    for (const auto& entry : manifest["partial_decode_checks"]) {
        const ByteVector blob =
            fl::test::ReadFileBytes(CorpusDir() / entry["blob"].get<std::string>());
        for (const auto& check : entry["checks"]) {
            if (!check.contains("truncate_blob_to_bytes")) continue;
            const std::size_t size = check["truncate_blob_to_bytes"];
            SCOPED_TRACE(size);
            Decompressor decompressor;
            std::string text;
            ASSERT_TRUE(decompressor.Feed(std::span(blob).first(size), text));
            EXPECT_EQ(text, check["expected_ascii"].get<std::string>());
            const auto finished = decompressor.Finish();
            ASSERT_FALSE(finished);
            EXPECT_EQ(finished.error().code, Errc::kTruncated);
        }
    }
}

TEST(CompressedRtfCorpus, RealWorldBodiesDecompressAndSurviveRecompression) {
    FL_REQUIRE_CORPORA();
    const auto manifest = Manifest();
    ASSERT_FALSE(manifest["real_world"].empty());
    for (const auto& body : manifest["real_world"]) {
        SCOPED_TRACE(body["id"].get<std::string>());
        const ByteVector blob =
            fl::test::ReadFileBytes(CorpusDir() / body["compressed"].get<std::string>());
        auto header = ParseHeader(blob);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->raw_size, body["rawsize"].get<std::uint32_t>());
        EXPECT_EQ(header->crc, ParseHex32(body["header_crc"]));
        auto text = Decompress(blob);
        ASSERT_TRUE(text) << text.error().message;
        EXPECT_EQ(text->size(), body["expected_size"].get<std::size_t>());
        EXPECT_EQ(fl::test::Sha256Hex(*text), body["expected_sha256"].get<std::string>());

        auto again = Compress(*text);
        ASSERT_TRUE(again);
        EXPECT_LT(again->size(), text->size()) << "real RTF must really compress";
        auto back = Decompress(*again);
        ASSERT_TRUE(back) << back.error().message;
        EXPECT_EQ(*back, *text);
    }
}

}  // namespace
}  // namespace mapi::rtf
