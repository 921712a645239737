#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/com/file_stream.h"
#include "platform/com/memory_stream.h"
#include "tests/support/temp_dir.h"

namespace com {
namespace {

std::string ReadAll(IStream* stream) {
    EXPECT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    std::string text(64, '\0');
    ULONG got = 0;
    EXPECT_EQ(stream->Read(text.data(), static_cast<ULONG>(text.size()), &got), S_OK);
    text.resize(got);
    return text;
}

// The same behaviour is expected of every stream kind.
class StreamTest : public ::testing::TestWithParam<bool> {
protected:
    Ptr<IStream> Make() {
        if (!GetParam()) return CreateMemoryStream();
        Ptr<IStream> stream;
        EXPECT_EQ(OpenFileStream(dir_ / "f.bin", FileStreamMode::kCreate, stream), S_OK);
        return stream;
    }
    fl::test::TempDir dir_;
};

TEST_P(StreamTest, ReadsWritesSeeksAndSizes) {
    Ptr<IStream> s = Make();
    ULONG n = 0;
    ASSERT_EQ(s->Write("hello world", 11, &n), S_OK);
    EXPECT_EQ(n, 11u);
    std::uint64_t pos = 0;
    ASSERT_EQ(s->Seek(-5, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos, 6u);
    ASSERT_EQ(s->Write("WORLD!", 6, &n), S_OK);
    EXPECT_EQ(ReadAll(s.get()), "hello WORLD!");

    // Writing past the end fills the gap with zero bytes.
    ASSERT_EQ(s->Seek(14, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(s->Write("x", 1, nullptr), S_OK);
    EXPECT_EQ(ReadAll(s.get()), std::string("hello WORLD!\0\0x", 15));

    ASSERT_EQ(s->SetSize(5), S_OK);
    STATSTG stat;
    ASSERT_EQ(s->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize, 5u);
    EXPECT_EQ(ReadAll(s.get()), "hello");

    // A read at the end returns nothing, successfully.
    char c = 0;
    EXPECT_EQ(s->Read(&c, 1, &n), S_OK);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(s->Seek(-1, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s->Seek(0, 7, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s->Commit(STGC_DEFAULT), S_OK);
}

TEST_P(StreamTest, CopyToCopiesFromTheCurrentPosition) {
    Ptr<IStream> s = Make();
    ASSERT_EQ(s->Write("0123456789", 10, nullptr), S_OK);
    ASSERT_EQ(s->Seek(2, STREAM_SEEK_SET, nullptr), S_OK);
    Ptr<IStream> target = CreateMemoryStream();
    std::uint64_t read = 0, written = 0;
    ASSERT_EQ(s->CopyTo(target.get(), 5, &read, &written), S_OK);
    EXPECT_EQ(read, 5u);
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(ReadAll(target.get()), "23456");
}

INSTANTIATE_TEST_SUITE_P(Kinds, StreamTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST(FileStream, OpensExistingFilesAsAsked) {
    fl::test::TempDir dir;
    Ptr<IStream> stream;
    EXPECT_EQ(OpenFileStream(dir / "missing", FileStreamMode::kRead, stream), STG_E_FILENOTFOUND);
    EXPECT_FALSE(stream);

    std::ofstream(dir / "a.txt") << "abc";
    ASSERT_EQ(OpenFileStream(dir / "a.txt", FileStreamMode::kRead, stream), S_OK);
    EXPECT_EQ(ReadAll(stream.get()), "abc");
    EXPECT_EQ(stream->Write("x", 1, nullptr), STG_E_ACCESSDENIED);

    ASSERT_EQ(OpenFileStream(dir / "a.txt", FileStreamMode::kReadWrite, stream), S_OK);
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_END, nullptr), S_OK);
    ASSERT_EQ(stream->Write("d", 1, nullptr), S_OK);
    EXPECT_EQ(ReadAll(stream.get()), "abcd");
}

TEST(MemoryStream, StartsWithItsInitialBytes) {
    Ptr<IStream> s = CreateMemoryStream({'a', 'b'});
    EXPECT_EQ(ReadAll(s.get()), "ab");
    EXPECT_EQ(MemoryStreamData(s.get()), (std::vector<std::uint8_t>{'a', 'b'}));
}

}  // namespace
}  // namespace com
