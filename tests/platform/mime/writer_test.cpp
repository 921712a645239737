#include <gtest/gtest.h>
#include <time.h>

#include <functional>

#include "platform/mime/message_reader.h"
#include "platform/mime/message_writer.h"
#include "tests/platform/mime/mime_test_util.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace mime {
namespace {

using fl::test::ReadFileBytes;
using fl::test::TempDir;
using fl::test::WriteFileBytes;

// Adds the TNEF part the converter adds: application/ms-tnef "winmail.dat" with its data in a file.
void AddTnef(TIdMessage& message, const TempDir& dir, std::string_view data) {
    const auto path = dir / ("tnef-" + std::to_string(message.MessageParts.size()));
    WriteFileBytes(path, data);
    TIdAttachment& part = message.AddAttachment();
    part.ContentType = "application/ms-tnef";
    part.FileName = "winmail.dat";
    part.SetStoredFile(path);
}

std::string Bytes0To129() {
    std::string data;
    for (int i = 0; i < 130; ++i)
        data += static_cast<char>(i);
    return data;
}

struct WriterCase {
    const char* fixture;
    int utcOffsetMinutes;
    std::function<void(TIdMessage&, const TempDir&)> fill;
};

std::ostream& operator<<(std::ostream& os, const WriterCase& c) {
    return os << c.fixture;
}

const WriterCase kWriterCases[] = {
    {"appointment.eml", 120,
     [](TIdMessage& m, const TempDir& dir) {
         m.From = {"Anna Berg", "anna@example.com"};
         m.Subject = "Weekly meeting";
         m.Recipients = {{"Bob", "bob@example.com"}, {"", "carol@example.com"}};
         m.CCList = {{"Dave Example", "dave@example.com"}};
         m.BccList = {{"Eve", "eve@example.com"}};
         m.ReplyTo = {{"Anna", "reply@example.com"}};
         m.Date = {2003, 6, 5, 10, 0, 0};
         m.Priority = MessagePriority::Highest;
         m.ExtraHeaders.Add("X-StartDateTime", "2003-06-05 09:30:00");
         m.ExtraHeaders.Add("X-IsRecurring", "Yes");
         m.Body = {"Agenda:", ".one dot", "..two dots", "", "Caf\xe9 at 10"};
         AddTnef(m, dir, Bytes0To129());
     }},
    {"minimal.eml", 0,
     [](TIdMessage& m, const TempDir& dir) {
         m.Subject =
             "Gr\xfc\xdf"
             "e aus K\xf6ln";
         m.BccList = {{"", "hidden@example.com"}};
         m.Priority = MessagePriority::Lowest;
         AddTnef(m, dir, "");
     }},
    {"boundary-clash.eml", -210,
     [](TIdMessage& m, const TempDir& dir) {
         m.From = {"", "sender@example.com"};
         m.Subject = "Preis 5 \x80";
         m.Recipients = {{"Doe, John", "john@example.com"}};
         m.Date = {2024, 2, 29, 23, 59, 58};
         m.Body = {"Intro",
                   "--=_NextPart_2rfkindysadvnqw3nerasdf",
                   "a = b",
                   "Gr\xfc\xdf"
                   "e",
                   "trailing blank ",
                   std::string(80, 'x')};
         AddTnef(m, dir, "abc");
     }},
    {"injection.eml", 0,
     [](TIdMessage& m, const TempDir& dir) {
         m.From = {"Mallory\r\nBcc: victim@example.com", "mallory@example.com"};
         m.Subject = std::string("Hi\r\nX-Injected: yes\0tail", 24);
         m.Recipients = {{"", "bob@example.com"}};
         m.Date = {2003, 6, 5, 10, 0, 0};
         m.ExtraHeaders.Add("X-Note\r\nEvil", "line1\r\nline2");
         m.Body = {"body"};
         AddTnef(m, dir, "abc");
         m.MessageParts.back()->ContentType = "application/octet-stream";
         m.MessageParts.back()->AsAttachment()->FileName = "a\"b.dat";
     }},
    {"folding.eml", 0,
     [](TIdMessage& m, const TempDir&) {
         m.Subject =
             "This subject is deliberately long so that the writer has to fold it onto a second "
             "line somewhere in the middle";
         m.Recipients = {{"Alpha Person", "alpha@example.com"},
                         {"Beta Person", "beta@example.com"},
                         {"Gamma Person", "gamma@example.com"},
                         {"Delta Person", "delta@example.com"}};
         m.Date = {2003, 6, 5, 10, 0, 0};
         m.ExtraHeaders.Add("X-Long", std::string(40, '\xc4'));
         m.Body = {"short"};
     }},
};

class WriterLayout : public testing::TestWithParam<WriterCase> {};

TEST_P(WriterLayout, MatchesTheExpectedTextByteForByte) {
    TempDir dir;
    TIdMessage message;
    message.UseNowForDate = false;
    GetParam().fill(message, dir);
    WriteResult result = WriteMessage(message, {GetParam().utcOffsetMinutes});
    ASSERT_TRUE(result.ok()) << result.Error;
    EXPECT_EQ(result.Text,
              ReadFileBytes(fl::test::MimeFixturesDir() / "writer" / GetParam().fixture));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WriterLayout, testing::ValuesIn(kWriterCases));

// What the writer produces, the reader gives back: names, 8-bit text, body lines and data.
TEST(Writer, OutputReadsBackToTheSameMessage) {
    TempDir dir;
    TIdMessage message;
    message.UseNowForDate = false;
    message.From = {"J\xfcrgen \"JJ\" M\xfcller", "juergen@example.com"};
    message.Subject = "  \x80 5,- f\xfcr =?x?q?y?= and  two  blanks ";
    message.Recipients = {{"Doe, John", "john@example.com"}, {"", "plain@example.com"}};
    message.CCList = {{"=?utf-8?q?fake?=", "fake@example.com"}};
    message.Body = {"line 1", "", ".dot", "--=_NextPart_2rfkindysadvnqw3nerasdf--",
                    std::string(200, 'y') + " \xe9"};
    AddTnef(message, dir, Bytes0To129());

    WriteResult written = WriteMessage(message, {0});
    ASSERT_TRUE(written.ok()) << written.Error;
    TIdMessage read;
    ASSERT_TRUE(ReadMessage(written.Text, dir.path(), read).ok());

    EXPECT_EQ(read.From, message.From);
    EXPECT_EQ(read.Subject, "\x80 5,- f\xfcr =?x?q?y?= and  two  blanks");  // outer blanks trimmed
    EXPECT_EQ(read.Recipients, message.Recipients);
    EXPECT_EQ(read.CCList, message.CCList);
    EXPECT_TRUE(read.BccList.empty());
    ASSERT_EQ(read.MessageParts.size(), 2u);
    const TIdText* text = read.MessageParts[0]->AsText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Lines, message.Body);
    const TIdAttachment* tnef = read.MessageParts[1]->AsAttachment();
    ASSERT_NE(tnef, nullptr);
    EXPECT_EQ(tnef->FileName, "winmail.dat");
    EXPECT_EQ(ReadFileBytes(tnef->StoredPathName()), Bytes0To129());
}

// A body line that would put the boundary delimiter at the start of a line, once split at CR
// and LF, is sent quoted-printable; the delimiter anywhere else leaves the text as it is.
TEST(Writer, TextThatCouldEndThePartIsQuoted) {
    const std::string delimiter = "--=_NextPart_2rfkindysadvnqw3nerasdf";
    struct Case {
        std::string line;
        bool quoted;
    };
    for (const Case& c :
         {Case{delimiter, true}, Case{"a\r" + delimiter, true}, Case{"a\n" + delimiter, true},
          Case{"a\r\n" + delimiter, true}, Case{"a\r\n\r\nb\n" + delimiter + "--", true},
          Case{"a " + delimiter, false}, Case{"-" + delimiter, false}}) {
        SCOPED_TRACE(c.line);
        TempDir dir;
        TIdMessage message;
        message.Body = {"first", c.line};
        AddTnef(message, dir, "abc");
        const WriteResult written = WriteMessage(message, {0});
        ASSERT_TRUE(written.ok()) << written.Error;
        const bool quoted = written.Text.find("Content-Transfer-Encoding: quoted-printable\r\n") !=
                            std::string::npos;
        EXPECT_EQ(quoted, c.quoted);
        TIdMessage read;
        ASSERT_TRUE(ReadMessage(written.Text, dir.path(), read).ok());
        EXPECT_EQ(read.MessageParts.size(), 2u);  // the text and the TNEF part, nothing split off
    }
}

TEST(Writer, DatesTheMessageNowUnlessToldToUseItsDate) {
    TIdMessage message;  // UseNowForDate is on by default; the own date is the zero date
    WriteResult written = WriteMessage(message, {0});
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.Text.find("1899"), std::string::npos);
    message.UseNowForDate = false;
    written = WriteMessage(message, {0});
    EXPECT_NE(written.Text.find("\r\nDate: Sat, 30 Dec 1899 00:00:00 +0000\r\n"),
              std::string::npos);
}

TEST(Writer, WritesTheMachinesCurrentUtcOffset) {
    for (const auto& [tz, offset] :
         {std::pair{"UTC0", "+0000"}, std::pair{"XST-5:30", "+0530"}, std::pair{"YST3", "-0300"}}) {
        SCOPED_TRACE(tz);
        fl::test::ScopedEnv env("TZ", tz);
        tzset();
        TIdMessage message;
        message.UseNowForDate = false;
        message.Date = {2010, 1, 2, 3, 4, 5};
        WriteResult written = WriteMessage(message);
        ASSERT_TRUE(written.ok());
        EXPECT_NE(written.Text.find(std::string("Date: Sat, 2 Jan 2010 03:04:05 ") + offset),
                  std::string::npos);
    }
    tzset();
}

TEST(Writer, FailsWhenAnAttachmentFileCannotBeRead) {
    TempDir dir;
    TIdMessage message;
    message.AddAttachment().SetStoredFile(dir / "missing");
    WriteResult written = WriteMessage(message);
    EXPECT_FALSE(written.ok());
    EXPECT_NE(written.Error.find("missing"), std::string::npos);
}

}  // namespace
}  // namespace mime
