// Reading a stream to its end in steps: every size around the step boundaries comes back whole,
// after what the vector already held, from the stream's current position.
#include "platform/mapi/codec_streams/stream_bytes.h"

#include <gtest/gtest.h>

#include "platform/com/memory_stream.h"

namespace mapi::codec_streams::test {
namespace {

using namespace com::codes;

// Each byte is derived from its index (i*131 plus i/251, kept to 8 bits), so a chunk appended at
// the wrong offset or read twice changes the resulting vector.
std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 131 + i / 251);
    return bytes;
}

TEST(ReadToEnd, AppendsTheRestOfTheStreamWhateverItsSize) {
    constexpr std::size_t kStep = 64 * 1024;
    // The sizes cover empty, one byte, one below, exactly at and one above the step, and several
    // steps plus a remainder (4*65536+17 = 262161 bytes).
    for (std::size_t size :
         {std::size_t{0}, std::size_t{1}, kStep - 1, kStep, kStep + 1, 4 * kStep + 17}) {
        // A skip of 3 consumes bytes first, so ReadToEnd has to start from the stream's current
        // position and not from offset zero.
        for (std::size_t skip : {std::size_t{0}, std::size_t{3}}) {
            SCOPED_TRACE("size " + std::to_string(size) + ", skip " + std::to_string(skip));
            const auto content = Pattern(size + skip);
            auto stream = com::CreateMemoryStream(content);
            if (skip) {
                std::vector<std::uint8_t> head(skip);
                com::ULONG got = 0;
                ASSERT_EQ(stream->Read(head.data(), static_cast<com::ULONG>(skip), &got), S_OK);
                ASSERT_EQ(got, skip);
            }
            // The two marker bytes already in the vector show that ReadToEnd appends after them
            // instead of replacing them.
            std::vector<std::uint8_t> bytes{0xAA, 0xBB};
            ASSERT_EQ(ReadToEnd(stream.get(), bytes), S_OK);
            std::vector<std::uint8_t> expected{0xAA, 0xBB};
            // For example, size 1 with skip 3 gives a 4-byte content, and the expected result is
            // AA BB content[3].
            expected.insert(expected.end(), content.begin() + static_cast<std::ptrdiff_t>(skip),
                            content.end());
            EXPECT_EQ(bytes, expected);
        }
    }
}

}  // namespace
}  // namespace mapi::codec_streams::test
