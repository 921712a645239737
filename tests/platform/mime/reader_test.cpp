#include <gtest/gtest.h>
#include <time.h>

#include <set>

#include "platform/mime/message_reader.h"
#include "tests/platform/mime/mime_test_util.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace mime {
namespace {

using fl::test::Crlf;
using fl::test::ReadFileBytes;
using fl::test::TempDir;

class Reader : public testing::Test {
protected:
    // Reads `text` (written with "\n") as mail text with CR LF.
    TIdMessage Read(std::string_view text) {
        TIdMessage message;
        ReadResult result = ReadMessage(Crlf(text), dir_.path(), message);
        EXPECT_TRUE(result.ok()) << result.Error;
        return message;
    }

    TempDir dir_;
};

TEST_F(Reader, MultipartAlternativeGivesTwoTextParts) {
    TIdMessage m = Read(R"(From: Ann <ann@example.com>
Subject: Alternatives
Content-Type: multipart/alternative; boundary="alt"

--alt
Content-Type: text/plain; charset=iso-8859-1
Content-Transfer-Encoding: quoted-printable

Caf=E9 au lait=
 ist fertig.
--alt
Content-Type: text/html; charset=utf-8
Content-Transfer-Encoding: base64

PHA+Q2Fmw6kgPGI+YXU8L2I+IGxhaXQ8L3A+DQo=
--alt--
)");
    EXPECT_EQ(m.ContentType, "multipart/alternative; boundary=\"alt\"");
    EXPECT_TRUE(m.Body.empty());
    ASSERT_EQ(m.MessageParts.size(), 2u);
    const TIdText* plain = m.MessageParts[0]->AsText();
    const TIdText* html = m.MessageParts[1]->AsText();
    ASSERT_TRUE(plain && html);
    EXPECT_EQ(plain->ContentType, "text/plain; charset=iso-8859-1");
    EXPECT_EQ(plain->Lines, std::vector<std::string>{"Caf\xe9 au lait ist fertig."});
    EXPECT_EQ(plain->Bytes, "Caf\xe9 au lait ist fertig.");
    EXPECT_EQ(html->ContentType, "text/html; charset=utf-8");
    EXPECT_EQ(html->Lines, std::vector<std::string>{"<p>Caf\xe9 <b>au</b> lait</p>"});
    EXPECT_EQ(html->Bytes, "<p>Caf\xc3\xa9 <b>au</b> lait</p>\r\n");  // transfer-decoded only
}

TEST_F(Reader, MultipartMixedClassifiesAttachmentsWithAndWithoutFileNames) {
    TIdMessage m = Read(R"(Subject: Files
Content-Type: multipart/mixed; boundary="mix"

preamble text
--mix
Content-Type: text/plain

See the files.
--mix
Content-Type: application/pdf
Content-Disposition: ATTACHMENT; filename="report.pdf"
Content-Transfer-Encoding: base64

JVBERi0xLjQK
--mix
Content-Type: application/octet-stream
Content-Disposition: attachment

no name
--mix
Content-Type: image/png; name="logo.png"
Content-ID: <logo@example.com>
Content-Transfer-Encoding: base64

iVBORw0KGgo=
--mix
Content-Type: text/plain
Content-Disposition: inline

inline text
--mix--
epilogue
)");
    ASSERT_EQ(m.MessageParts.size(), 5u);
    EXPECT_FALSE(m.MessageParts[0]->IsAttachment());
    EXPECT_FALSE(m.MessageParts[4]->IsAttachment());

    struct Expected {
        size_t index;
        std::string fileName, contentType, data;
    };
    std::set<std::filesystem::path> paths;
    for (const Expected& e :
         {Expected{1, "report.pdf", "application/pdf", "%PDF-1.4\n"},
          Expected{2, "", "application/octet-stream", "no name"},
          Expected{3, "logo.png", "image/png; name=\"logo.png\"", "\x89PNG\r\n\x1a\n"}}) {
        SCOPED_TRACE(e.index);
        const TIdAttachment* a = m.MessageParts[e.index]->AsAttachment();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->FileName, e.fileName);
        EXPECT_EQ(a->ContentType, e.contentType);
        EXPECT_EQ(a->StoredPathName().parent_path(), dir_.path());
        EXPECT_EQ(ReadFileBytes(a->StoredPathName()), e.data);
        paths.insert(a->StoredPathName());
    }
    EXPECT_EQ(paths.size(), 3u);  // every attachment has a file of its own
    const TIdMessagePart& logo = *m.MessageParts[3];
    EXPECT_EQ(logo.Headers.Value("content-id"), "<logo@example.com>");
    EXPECT_EQ(logo.Headers.RawLines(),
              (std::vector<std::string>{"Content-Type: image/png; name=\"logo.png\"",
                                        "Content-ID: <logo@example.com>",
                                        "Content-Transfer-Encoding: base64"}));
}

constexpr std::string_view kEmbedded = R"(From: Inner <inner@example.com>
Subject: Inner subject

Inner body.
)";

TEST_F(Reader, EmbeddedMessageAsAttachmentLiesInAFile) {
    TIdMessage m = Read(std::string(R"(Subject: Forward
Content-Type: multipart/mixed; boundary="b"

--b
Content-Type: text/plain

See attached.
--b
Content-Type: message/rfc822
Content-Disposition: attachment

)") + std::string(kEmbedded) +
                        "--b--\n");
    ASSERT_EQ(m.MessageParts.size(), 2u);
    const TIdAttachment* attached = m.MessageParts[1]->AsAttachment();
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(attached->ContentType, "message/rfc822");
    TIdMessage inner;
    ASSERT_TRUE(ReadMessage(ReadFileBytes(attached->StoredPathName()), dir_.path(), inner).ok());
    EXPECT_EQ(inner.Subject, "Inner subject");
    EXPECT_EQ(inner.From, (EmailAddress{"Inner", "inner@example.com"}));
    EXPECT_EQ(inner.Body, std::vector<std::string>{"Inner body."});
}

TEST_F(Reader, EmbeddedMessageInlineIsATextPartWithTheMessageText) {
    TIdMessage m = Read(std::string(R"(Subject: Forward
Content-Type: multipart/mixed; boundary="b"

--b
Content-Type: message/rfc822

)") + std::string(kEmbedded) +
                        "--b--\n");
    ASSERT_EQ(m.MessageParts.size(), 1u);
    const TIdText* text = m.MessageParts[0]->AsText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->ContentType, "message/rfc822");
    EXPECT_EQ(text->Lines, (std::vector<std::string>{"From: Inner <inner@example.com>",
                                                     "Subject: Inner subject", "", "Inner body."}));
    TIdMessage inner;
    ASSERT_TRUE(ReadMessage(text->Bytes, dir_.path(), inner).ok());
    EXPECT_EQ(inner.Subject, "Inner subject");
}

TEST_F(Reader, DecodesEncodedWordsOfSeveralCharsetsIntoWindows1252) {
    TIdMessage m = Read(R"(From: =?ISO-8859-1?Q?Andr=E9?= Pirard <PIRARD@vm1.ulg.ac.be>
To: =?UTF-8?B?SsO8cmdlbg==?= <j@example.com>, =?KOI8-R?B?89DJ08/L?= <k@example.com>
Cc: =?windows-1252?Q?=80uro?= <e@example.com>, =?ISO-8859-15?Q?=A4?= <f@example.com>
Bcc: Plain Name <bcc@example.com>
Reply-To: first@example.com, second@example.com
Subject: =?UTF-8?Q?=E2=82=AC_and_=E4=B8=AD?= plain

body
)");
    EXPECT_EQ(m.From, (EmailAddress{"Andr\xe9 Pirard", "PIRARD@vm1.ulg.ac.be"}));
    EXPECT_EQ(m.Recipients,
              (EmailAddressList{{"J\xfcrgen", "j@example.com"}, {"??????", "k@example.com"}}));
    EXPECT_EQ(m.CCList,
              (EmailAddressList{{"\x80uro", "e@example.com"}, {"\x80", "f@example.com"}}));
    EXPECT_EQ(m.BccList, (EmailAddressList{{"Plain Name", "bcc@example.com"}}));
    EXPECT_EQ(m.ReplyTo, (EmailAddressList{{"", "first@example.com"}, {"", "second@example.com"}}));
    EXPECT_EQ(m.Subject, "\x80 and ? plain");
}

TEST_F(Reader, PriorityComesFromPriorityElseXPriority) {
    struct Case {
        const char* headers;
        MessagePriority expected;
    };
    for (const Case& c :
         {Case{"Priority: urgent\n", MessagePriority::High},
          Case{"Priority: non-priority\n", MessagePriority::Low},
          Case{"X-Priority: 1 (Highest)\n", MessagePriority::Highest},
          Case{"Priority: non-urgent\n", MessagePriority::Low},
          Case{"X-Priority: 3\n", MessagePriority::Normal},
          Case{"X-Priority: 4\n", MessagePriority::Low},
          Case{"X-Priority: 5\n", MessagePriority::Lowest},
          Case{"Priority: urgent\nX-Priority: 5\n", MessagePriority::High},
          Case{"Priority:\nX-Priority: 2\n", MessagePriority::High},
          Case{"X-Priority: high\n", MessagePriority::Normal}, Case{"", MessagePriority::Normal}}) {
        SCOPED_TRACE(c.headers);
        EXPECT_EQ(Read(std::string("Subject: p\n") + c.headers + "\nbody\n").Priority, c.expected);
    }
}

TEST_F(Reader, DateHeaderGivesLocalTimeAndAMissingOneTheZeroDate) {
    fl::test::ScopedEnv env("TZ", "UTC0");
    tzset();
    TIdMessage dated = Read("Date: Thu, 5 Jun 2003 10:00:00 +0200\nSubject: d\n\nbody\n");
    EXPECT_EQ(dated.Date, (LocalDateTime{2003, 6, 5, 8, 0, 0}));
    EXPECT_EQ(dated.Headers.Value("Date"), "Thu, 5 Jun 2003 10:00:00 +0200");

    TIdMessage undated = Read("Subject: no date\n\nbody\n");
    EXPECT_EQ(undated.Date, LocalDateTime{});
    EXPECT_EQ(undated.Headers.Value("Date"), "");
    tzset();
}

TEST_F(Reader, HeaderKeepsItsLinesAsReceived) {
    const std::string header =
        "Received: from a by b;\r\n\tThu, 5 Jun 2003 10:00:00 +0200\r\n"
        "Subject: =?ISO-8859-1?Q?Gr=FC=DFe?=\r\n"
        "X-Vesk-Message-Class: IPM.Contact\r\n"
        "Content-Type: text/plain";
    TIdMessage m;
    ASSERT_TRUE(ReadMessage(header + "\r\n\r\nbody\r\n", dir_.path(), m).ok());
    EXPECT_EQ(m.Headers.RawText(), header);
    EXPECT_EQ(m.Headers.Value("received"), "from a by b;\tThu, 5 Jun 2003 10:00:00 +0200");
    EXPECT_EQ(m.Headers.Value("X-Vesk-Message-Class"), "IPM.Contact");
    EXPECT_EQ(m.Headers.Value("Subject"),
              "Gr\xfc\xdf"
              "e");
    ASSERT_EQ(m.Headers.Fields().size(), 4u);
    EXPECT_EQ(m.Headers.Fields()[3].Name, "Content-Type");  // in the order received
    EXPECT_EQ(m.ContentType, "text/plain");

    TIdMessage headerOnly = Read("Subject: s\nFrom: a@example.com\n");
    EXPECT_EQ(headerOnly.Headers.RawLines(),
              (std::vector<std::string>{"Subject: s", "From: a@example.com"}));
}

TEST_F(Reader, SinglePartMessagesGiveABodyOrOnePart) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> body;
        size_t parts;
    };
    const Case cases[] = {
        {"plain", "Subject: s\n\nline 1\n\nline 3\n", {"line 1", "", "line 3"}, 0},
        {"no body at all", "Subject: s\nFrom: a@example.com\n", {}, 0},
        {"empty body", "Subject: s\n\n", {}, 0},
        {"no header", "Just text,\nno header.\n", {"Just text,", "no header."}, 0},
        {"html", "Content-Type: text/html\n\n<p>x</p>\n", {"<p>x</p>"}, 0},
        {"named", "Content-Type: text/plain; name=\"a.txt\"\n\ntext\n", {}, 1},
        {"binary inline",
         "Content-Type: application/ms-tnef\nContent-Transfer-Encoding: base64\n\neJ8+\n",
         {},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIdMessage m = Read(c.text);
        EXPECT_EQ(m.Body, c.body);
        EXPECT_EQ(m.MessageParts.size(), c.parts);
    }
    TIdMessage tnef = Read(cases[6].text);
    ASSERT_NE(tnef.MessageParts[0]->AsText(), nullptr);
    EXPECT_EQ(tnef.MessageParts[0]->AsText()->Bytes, "\x78\x9f\x3e");
    TIdMessage named = Read(cases[5].text);
    ASSERT_NE(named.MessageParts[0]->AsAttachment(), nullptr);
    EXPECT_EQ(named.MessageParts[0]->AsAttachment()->FileName, "a.txt");
}

TEST_F(Reader, DecodesBodyTextFromItsCharset) {
    struct Case {
        const char* name;
        std::string headers;
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        {"undeclared UTF-8", "",
         "Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x82\xac",
         "Gr\xfc\xdf"
         "e \x80"},
        {"undeclared 8-bit", "",
         "Gr\xfc\xdf"
         "e \x80",
         "Gr\xfc\xdf"
         "e \x80"},
        {"latin-1 label read as Windows-1252", "Content-Type: text/plain; charset=iso-8859-1\n",
         "\x93quoted\x94", "\x93quoted\x94"},
        {"koi8-r", "Content-Type: text/plain; charset=koi8-r\n", "\xf3\xd0 ok", "?? ok"},
        {"utf-16", "Content-Type: text/plain; charset=utf-16le\n", std::string("h\0i\0", 4), "hi"},
        {"malformed UTF-8", "Content-Type: text/plain; charset=utf-8\n",
         "a\xff"
         "b",
         "a?b"},
        {"unknown charset", "Content-Type: text/plain; charset=x-nonsense\n", "caf\xe9", "caf\xe9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIdMessage m;
        ASSERT_TRUE(
            ReadMessage(Crlf("Subject: c\n" + c.headers + "\n") + c.body, dir_.path(), m).ok());
        EXPECT_EQ(m.Body, std::vector<std::string>{c.expected});
    }
}

TEST_F(Reader, LeavesNoFilesBehindOnceTheMessageIsGone) {
    {
        TIdMessage m = Read(R"(Content-Type: multipart/mixed; boundary="b"

--b
Content-Disposition: attachment; filename="one.bin"

1
--b
Content-Disposition: attachment; filename="two.bin"

2
--b--
)");
        EXPECT_EQ(fl::test::FilesIn(dir_.path()).size(), 2u);
    }
    EXPECT_TRUE(fl::test::FilesIn(dir_.path()).empty());
}

}  // namespace
}  // namespace mime
