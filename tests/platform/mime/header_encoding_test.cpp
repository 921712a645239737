#include "platform/mime/header_encoding.h"

#include <gtest/gtest.h>

#include "platform/mime/message_reader.h"
#include "platform/mime/text_util.h"
#include "tests/support/temp_dir.h"

namespace mime {
namespace {

TEST(HeaderEncoding, EncodesOnlyTheWordsThatNeedIt) {
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {"plain words stay", "plain words stay"},
        {"Gr\xfc\xdf"
         "e aus K\xf6ln",
         "=?ISO-8859-1?Q?Gr=FC=DFe?= aus =?ISO-8859-1?Q?K=F6ln?="},
        {"\xe4 \xf6", "=?ISO-8859-1?Q?=E4_=F6?="},  // adjacent words share one encoded word
        {"5 \x80", "5 =?windows-1252?Q?=80?="},
        {"looks =?like?q?this?=", "looks =?ISO-8859-1?Q?=3D=3Flike=3Fq=3Fthis=3F=3D?="},
        {"tab\there", "=?ISO-8859-1?Q?tab=09here?="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EncodeUnstructured(c.text), c.expected);
    }
}

TEST(HeaderEncoding, MailboxesAreQuotedOrEncodedAsNeeded) {
    struct Case {
        EmailAddress mailbox;
        std::string expected;
    };
    const Case cases[] = {
        {{"Anna Berg", "anna@example.com"}, "Anna Berg <anna@example.com>"},
        {{"", "anna@example.com"}, "anna@example.com"},
        {{"Berg, Anna", "anna@example.com"}, "\"Berg, Anna\" <anna@example.com>"},
        {{"A. \"Q\" B\\", "a@example.com"}, "\"A. \\\"Q\\\" B\\\\\" <a@example.com>"},
        {{"J\xfcrgen", "j@example.com"}, "=?ISO-8859-1?Q?J=FCrgen?= <j@example.com>"},
        {{"", ""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FormatMailbox(c.mailbox), c.expected);
    }
}

TEST(HeaderEncoding, SanitizingKeepsValuesOnOneLine) {
    EXPECT_EQ(SanitizeHeaderText(std::string("a\r\nb\0c\nd\re", 10)), "a  b c d e");
    EXPECT_EQ(SanitizeHeaderText("\x80\x81\x8d\x8f\x90\x9d\x9f"), "\x80?????\x9f");
}

// Whatever the encoder produces, a standard reader decodes to the original text.
TEST(HeaderEncoding, EncodedHeadersDecodeToTheOriginal) {
    fl::test::TempDir dir;
    const std::string texts[] = {
        "\x80\x8a\x9f \xa0\xff",
        std::string(100, '\xe9'),
        "x" + std::string(1000, 'y') + " z",
        "a plain name long enough to be folded somewhere when it stands in an address header",
        "mixed  \xe4  blanks \xf6\xfc  end",
        "=?ISO-8859-1?Q?not_encoded?=",
        "quote \" and backslash \\ and (parens)",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        const std::string header = FoldHeader("Subject", EncodeUnstructured(text)) + "\r\n" +
                                   FoldAddressHeader("To", {FormatMailbox({text, "a@b.example"})});
        for (const auto& line : SplitLines(header))
            EXPECT_LE(line.size(), 998u);
        TIdMessage m;
        ASSERT_TRUE(ReadMessage(header + "\r\n\r\nbody\r\n", dir.path(), m).ok());
        EXPECT_EQ(m.Subject, text);
        ASSERT_EQ(m.Recipients.size(), 1u);
        EXPECT_EQ(m.Recipients[0].Name, text);
    }
}

TEST(HeaderEncoding, ParametersWithEightBitTextUseTheExtendedForm) {
    EXPECT_EQ(FormatParameter("name", "winmail.dat"), "name=\"winmail.dat\"");
    EXPECT_EQ(FormatParameter("name", "a\"b"), "name=\"a\\\"b\"");
    EXPECT_EQ(FormatParameter("filename", "r\xe9sum\xe9 1.doc"),
              "filename*=ISO-8859-1''r%E9sum%E9%201.doc");

    fl::test::TempDir dir;
    TIdMessage m;
    ASSERT_TRUE(ReadMessage("Content-Type: application/octet-stream\r\n"
                            "Content-Disposition: attachment; " +
                                FormatParameter("filename", "\x80 r\xe9sum\xe9.doc") +
                                "\r\n\r\ndata\r\n",
                            dir.path(), m)
                    .ok());
    ASSERT_EQ(m.MessageParts.size(), 1u);
    EXPECT_EQ(m.MessageParts[0]->AsAttachment()->FileName, "\x80 r\xe9sum\xe9.doc");
}

}  // namespace
}  // namespace mime
