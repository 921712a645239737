#include <gtest/gtest.h>

#include "platform/mime/message_reader.h"
#include "tests/platform/mime/mime_test_util.h"
#include "tests/support/temp_dir.h"

namespace mime {
namespace {

using fl::test::FilesIn;
using fl::test::TempDir;

std::string ManyAttachments(int count) {
    std::string text = "Content-Type: multipart/mixed; boundary=b\r\n\r\n";
    for (int i = 0; i < count; ++i) {
        text += "--b\r\nContent-Disposition: attachment; filename=f" + std::to_string(i) +
                "\r\n\r\nx\r\n";
    }
    return text + "--b--\r\n";
}

TEST(ReaderLimits, TooManyPartsFailWithoutLeavingFiles) {
    TempDir dir;
    TIdMessage message;
    message.Subject = "left over from before";
    ReadResult result = ReadMessage(ManyAttachments(3), dir.path(), message, {2});
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.Error.find("more than 2 parts"), std::string::npos);
    EXPECT_TRUE(FilesIn(dir.path()).empty());
    EXPECT_TRUE(message.MessageParts.empty());
    EXPECT_TRUE(message.Subject.empty());

    EXPECT_TRUE(ReadMessage(ManyAttachments(2), dir.path(), message, {2}).ok());
    EXPECT_EQ(message.MessageParts.size(), 2u);
}

TEST(ReaderLimits, AnUnwritableTempDirFailsCleanly) {
    TempDir dir;
    TIdMessage message;
    ReadResult result = ReadMessage(ManyAttachments(1), dir / "does-not-exist", message);
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.Error.find("temporary file"), std::string::npos);
    EXPECT_TRUE(message.MessageParts.empty());
}

// Hostile shapes: each must come back (as a message or an error) without exhausting the stack.
TEST(ReaderLimits, HostileInputIsBounded) {
    struct Case {
        const char* name;
        std::string text;
    };
    std::string deepMultipart = "Content-Type: multipart/mixed; boundary=b0\r\n\r\n";
    for (int i = 1; i < 3000; ++i) {
        deepMultipart += "--b" + std::to_string(i - 1) +
                         "\r\nContent-Type: multipart/mixed; boundary=b" + std::to_string(i) +
                         "\r\n\r\n";
    }
    std::string deepMessage;
    for (int i = 0; i < 3000; ++i)
        deepMessage += "Content-Type: message/rfc822\r\n\r\n";
    std::string manyHeaders;
    for (int i = 0; i < 20000; ++i)
        manyHeaders += "X-H" + std::to_string(i) + ": v\r\n";
    std::string foldedLines;
    for (int i = 0; i < 50000; ++i)
        foldedLines += "\r\n y";
    std::string endlessBoundaries = "Content-Type: multipart/mixed; boundary=b\r\n\r\n";
    for (int i = 0; i < 20000; ++i)
        endlessBoundaries += "--b\r\n\r\nx\r\n";
    const Case cases[] = {
        {"deep multipart", deepMultipart},
        {"deep message", deepMessage},
        {"one huge header", "Subject: " + std::string(1 << 20, 'x') + "\r\n\r\nbody\r\n"},
        {"huge folded header", "Subject: x" + foldedLines + "\r\n\r\nbody\r\n"},
        {"many headers", manyHeaders + "\r\nbody\r\n"},
        {"endless boundaries", endlessBoundaries},
        {"nul bytes", std::string("Subject: a\0b\r\n\r\n\0\0", 18)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIdMessage message;
        ReadResult result = ReadMessage(c.text, dir.path(), message);
        if (!result.ok()) {
            EXPECT_TRUE(message.MessageParts.empty());
        }
        EXPECT_LE(message.MessageParts.size(), ReadLimits{}.MaxParts);
    }
    EXPECT_TRUE(FilesIn(dir.path()).empty());
}

}  // namespace
}  // namespace mime
