// WrapCompressedRTFStream over property streams of a store message: the corpus read through the
// wrapper (whole, byte by byte, cut short, damaged) and text written through it the way the
// converters write an RTF body.
#include "platform/mapi/codec_streams/compressed_rtf_stream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/com/memory_stream.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/rtf/header.h"
#include "platform/mapi/tags.h"
#include "tests/platform/mapi/codec_streams/store_helpers.h"
#include "tests/platform/mapi/rtf/test_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace mapi::codec_streams::test {
namespace {

using fl::test::FromHex;
using nlohmann::json;

std::filesystem::path CorpusDir() {
    return fl::test::CorporaDir() / "compressed-rtf";
}

json Manifest() {
    std::ifstream in(CorpusDir() / "manifest.json");
    return json::parse(in);
}

std::string AsText(const Binary& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

struct ReadOutcome {
    std::string text;
    HRESULT end = S_OK;  // what the read after the text returned
};

// Reads a wrapper to its end `piece` bytes at a time.
ReadOutcome ReadText(com::IStream* text, ULONG piece) {
    ReadOutcome out;
    std::vector<char> buffer(piece);
    for (;;) {
        ULONG got = 0;
        out.end = text->Read(buffer.data(), piece, &got);
        out.text.append(buffer.data(), got);
        if (com::Failed(out.end) || got == 0) return out;
    }
}

class CompressedRtfStreamTest : public ::testing::Test {
protected:
    // PR_RTF_COMPRESSED of a saved message, opened for reading, holding `bytes`.
    com::Ptr<com::IStream> StoredBody(const Binary& bytes) {
        auto message = store_.NewMessage();
        PropProblems problems;
        EXPECT_EQ(message->SetProps({BinaryProp(PR_RTF_COMPRESSED, bytes)}, &problems), S_OK);
        EXPECT_EQ(message->SaveChanges(0), S_OK);
        com::Ptr<com::IUnknown> stream;
        EXPECT_EQ(message->OpenProperty(PR_RTF_COMPRESSED, com::IID_IStream, 0, 0, stream), S_OK);
        return stream.As<com::IStream>();
    }

    ReadOutcome ReadStored(const Binary& bytes, ULONG piece = 4096) {
        auto stream = StoredBody(bytes);
        com::Ptr<com::IStream> text;
        EXPECT_EQ(WrapCompressedRTFStream(stream.get(), 0, text), S_OK);
        return ReadText(text.get(), piece);
    }

    // Writes `text` into PR_RTF_COMPRESSED as the converters do, saves, and returns the stored
    // compressed bytes.
    Binary WriteStored(const std::string& text, ULONG flags = MAPI_MODIFY) {
        auto message = store_.NewMessage();
        com::Ptr<com::IUnknown> object;
        EXPECT_EQ(message->OpenProperty(PR_RTF_COMPRESSED, com::IID_IStream, 0,
                                        MAPI_CREATE | MAPI_MODIFY, object),
                  S_OK);
        auto stream = object.As<com::IStream>();
        com::Ptr<com::IStream> wrapper;
        EXPECT_EQ(WrapCompressedRTFStream(stream.get(), flags, wrapper), S_OK);
        if (!wrapper) return {};
        EXPECT_EQ(wrapper->SetSize(0), S_OK);
        ULONG written = 0;
        EXPECT_EQ(wrapper->Write(text.data(), static_cast<ULONG>(text.size()), &written), S_OK);
        EXPECT_EQ(wrapper->Commit(0), S_OK);
        EXPECT_EQ(stream->Commit(0), S_OK);
        EXPECT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
        auto stored = Prop(store_.Reopen(message.get()).get(), PR_RTF_COMPRESSED);
        const auto* bytes = stored.As<Binary>();
        return bytes ? *bytes : Binary{};
    }

    fl::test::TempDir dir_;
    ScratchStore store_{dir_ / "store.pst"};
};

TEST_F(CompressedRtfStreamTest, CorpusVectorsReadAsTheirTextWhateverThePieceSize) {
    FL_REQUIRE_CORPORA();
    const json manifest = Manifest();
    int checked = 0;
    for (const auto& v : manifest["vectors"]) {
        const std::string kind = v["kind"];
        if (!kind.starts_with("decompress")) continue;
        SCOPED_TRACE(v["id"].get<std::string>());
        const Binary bytes = FromHex(v["compressed_hex"].get<std::string>());
        for (ULONG piece : {1u, 7u, 4096u}) {
            const ReadOutcome read = ReadStored(bytes, piece);
            EXPECT_EQ(read.end, S_OK);
            EXPECT_EQ(read.text, v["expected_ascii"].get<std::string>()) << piece;
        }
        ++checked;
    }
    EXPECT_GE(checked, 4);
}

TEST_F(CompressedRtfStreamTest, RejectedAndCutShortValuesEndTheTextWithCorruptData) {
    FL_REQUIRE_CORPORA();
    const json manifest = Manifest();
    for (const auto& v : manifest["vectors"]) {
        if (v["kind"] != "reject") continue;
        SCOPED_TRACE(v["id"].get<std::string>());
        const ReadOutcome read = ReadStored(FromHex(v["compressed_hex"].get<std::string>()));
        EXPECT_EQ(read.text, "");
        EXPECT_EQ(read.end, MAPI_E_CORRUPT_DATA);
    }
    for (const auto& entry : manifest["partial_decode_checks"]) {
        const Binary blob = fl::test::ReadFileBytes(CorpusDir() / entry["blob"].get<std::string>());
        for (const auto& check : entry["checks"]) {
            if (!check.contains("truncate_blob_to_bytes")) continue;
            const std::size_t size = check["truncate_blob_to_bytes"];
            SCOPED_TRACE(size);
            const ReadOutcome read = ReadStored(Binary(blob.begin(), blob.begin() + size), 3);
            EXPECT_EQ(read.text, check["expected_ascii"].get<std::string>());
            EXPECT_EQ(read.end, MAPI_E_CORRUPT_DATA);
        }
    }
}

TEST_F(CompressedRtfStreamTest, RealWorldBodiesReadWhole) {
    FL_REQUIRE_CORPORA();
    const json manifest = Manifest();
    ASSERT_FALSE(manifest["real_world"].empty());
    for (const auto& body : manifest["real_world"]) {
        SCOPED_TRACE(body["id"].get<std::string>());
        const Binary blob =
            fl::test::ReadFileBytes(CorpusDir() / body["compressed"].get<std::string>());
        auto stream = StoredBody(blob);
        com::Ptr<com::IStream> text;
        ASSERT_EQ(WrapCompressedRTFStream(stream.get(), 0, text), S_OK);
        com::STATSTG stat;
        ASSERT_EQ(text->Stat(&stat, 0), S_OK);
        EXPECT_EQ(stat.cbSize, body["rawsize"].get<std::uint64_t>());
        const ReadOutcome read = ReadText(text.get(), 1000);
        EXPECT_EQ(read.end, S_OK);
        EXPECT_EQ(read.text.size(), body["expected_size"].get<std::size_t>());
        EXPECT_EQ(fl::test::Sha256Hex(read.text), body["expected_sha256"].get<std::string>());
    }
}

TEST_F(CompressedRtfStreamTest, WrittenTextIsReallyCompressedAndReadsBackTheSame) {
    FL_REQUIRE_CORPORA();
    const json manifest = Manifest();
    std::vector<std::string> texts;
    for (const auto& body : manifest["real_world"])
        texts.push_back(
            AsText(fl::test::ReadFileBytes(CorpusDir() / body["expected"].get<std::string>())));
    texts.push_back("");
    texts.push_back("{\\rtf1\\ansi\\fromhtml1 a \\{ b \\\\ c\\}}");
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        const Binary stored = WriteStored(text);
        auto header = rtf::ParseHeader(stored);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->comp_type, rtf::kCompressed);
        EXPECT_EQ(header->raw_size, text.size());
        if (text.size() > 200) {
            EXPECT_LT(stored.size(), text.size());
        }
        EXPECT_EQ(ReadStored(stored).text, text);
    }
}

TEST_F(CompressedRtfStreamTest, TheWorkedExamplesAreWrittenByteForByte) {
    FL_REQUIRE_CORPORA();
    const json manifest = Manifest();
    int checked = 0;
    for (const auto& v : manifest["vectors"]) {
        const std::string kind = v["kind"];
        const bool uncompressed = kind == "compress(compressed=False)";
        if (kind != "decompress+compress" && !uncompressed) continue;
        SCOPED_TRACE(v["id"].get<std::string>());
        const ULONG flags = MAPI_MODIFY | (uncompressed ? STORE_UNCOMPRESSED_RTF : 0);
        EXPECT_EQ(WriteStored(v["expected_ascii"].get<std::string>(), flags),
                  FromHex(v["compressed_hex"].get<std::string>()));
        ++checked;
    }
    EXPECT_EQ(checked, 3);
}

TEST_F(CompressedRtfStreamTest, OnlyCommittedTextReachesTheCompressedStream) {
    auto target = com::CreateMemoryStream({'k', 'e', 'e', 'p'});
    ASSERT_EQ(target->Seek(4, com::STREAM_SEEK_SET, nullptr), S_OK);
    com::Ptr<com::IStream> wrapper;
    ASSERT_EQ(WrapCompressedRTFStream(target.get(), MAPI_MODIFY, wrapper), S_OK);
    const std::string first = "{\\rtf1 first}", second = "{\\rtf1 second, longer}";
    ASSERT_EQ(wrapper->Write(first.data(), static_cast<ULONG>(first.size()), nullptr), S_OK);
    EXPECT_EQ(com::MemoryStreamData(target.get()), (Binary{'k', 'e', 'e', 'p'}));
    ASSERT_EQ(wrapper->Commit(0), S_OK);
    ASSERT_EQ(wrapper->Write(second.data(), static_cast<ULONG>(second.size()), nullptr), S_OK);
    ASSERT_EQ(wrapper->Revert(), S_OK);
    wrapper.reset();  // uncommitted text goes with the wrapper

    Binary written = com::MemoryStreamData(target.get());
    ASSERT_EQ(Binary(written.begin(), written.begin() + 4), (Binary{'k', 'e', 'e', 'p'}));
    ASSERT_EQ(target->Seek(4, com::STREAM_SEEK_SET, nullptr), S_OK);
    com::Ptr<com::IStream> reader;
    ASSERT_EQ(WrapCompressedRTFStream(target.get(), 0, reader), S_OK);
    EXPECT_EQ(ReadText(reader.get(), 100).text, first);
}

TEST_F(CompressedRtfStreamTest, AReadingWrapperOnlyReadsAndSeeksForward) {
    const Binary stored = WriteStored("{\\rtf1 0123456789}");
    auto stream = StoredBody(stored);
    com::Ptr<com::IStream> text;
    ASSERT_EQ(WrapCompressedRTFStream(stream.get(), 0, text), S_OK);
    std::uint64_t at = 0;
    ASSERT_EQ(text->Seek(7, com::STREAM_SEEK_SET, &at), S_OK);
    EXPECT_EQ(at, 7u);
    ASSERT_EQ(text->Seek(2, com::STREAM_SEEK_CUR, &at), S_OK);
    EXPECT_EQ(at, 9u);
    EXPECT_EQ(text->Seek(0, com::STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(text->Seek(0, com::STREAM_SEEK_END, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(ReadText(text.get(), 64).text, "23456789}");
    EXPECT_EQ(text->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
    EXPECT_EQ(text->SetSize(0), STG_E_ACCESSDENIED);

    com::Ptr<com::IStream> none;
    EXPECT_EQ(WrapCompressedRTFStream(nullptr, 0, none), MAPI_E_INVALID_PARAMETER);
    EXPECT_EQ(WrapCompressedRTFStream(stream.get(), MAPI_CREATE, none), MAPI_E_UNKNOWN_FLAGS);
}

}  // namespace
}  // namespace mapi::codec_streams::test
