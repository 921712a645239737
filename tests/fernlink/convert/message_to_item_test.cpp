// Mail from anywhere becomes an item: header-derived properties, bodies, recipients, parts.
#include <fstream>
#include <functional>
#include <iterator>

#include "fernlink/convert/uImport.h"
#include "fernlink/convert/uImportOneOff.h"
#include "platform/com/memory_stream.h"
#include "platform/mapi/codec_streams/compressed_rtf_stream.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/named_prop.h"
#include "platform/mapi/tags.h"
#include "tests/fernlink/convert/convert_test_env.h"
#include "tests/support/test_paths.h"

namespace fernlink::test {
namespace {

using namespace mapi;

// Inserts '\r' before every '\n', so "a\nb" becomes "a\r\nb". Input that already holds "\r\n"
// would come out as "\r\r\n", which is why every literal passed in uses bare '\n'.
std::string Crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Returns "<missing>" when PR_RTF_COMPRESSED cannot be opened as a stream; otherwise it
// decompresses the stream through WrapCompressedRTFStream and reads it to the end. The checks
// compare against "<missing>" to assert that an item has no RTF body.
std::string RtfText(IMessage* item) {
    com::Ptr<com::IUnknown> unknown;
    if (item->OpenProperty(PR_RTF_COMPRESSED, com::IID_IStream, 0, 0, unknown) != S_OK)
        return "<missing>";
    com::Ptr<com::IStream> text;
    EXPECT_EQ(WrapCompressedRTFStream(unknown.As<com::IStream>().get(), 0, text), S_OK);
    const Binary bytes = mapi::codec_streams::test::ReadAll(text.get());
    return std::string(bytes.begin(), bytes.end());
}

// A failed open is recorded as a non-fatal expectation, so the caller may get an empty pointer
// back.
com::Ptr<IAttach> OpenAttachment(IMessage* item, ULONG number) {
    com::Ptr<IAttach> attach;
    EXPECT_EQ(item->OpenAttach(number, nullptr, MAPI_BEST_ACCESS, attach), S_OK);
    return attach;
}

// Reads every row of the attachment table with only PR_ATTACH_NUM as a column, so the row count is
// the number of attachments. The nesting test uses this count as its loop condition.
int AttachmentCount(IMessage* item) {
    com::Ptr<IMAPITable> table;
    EXPECT_EQ(item->GetAttachmentTable(0, table), S_OK);
    const PropTagArray columns{PR_ATTACH_NUM};
    RowSet rows;
    EXPECT_EQ(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows), S_OK);
    return static_cast<int>(rows.size());
}

// Gives "<missing>" when PR_ATTACH_DATA_BIN does not come back as binary, so a test can tell an
// absent value from an empty one.
std::string AttachmentData(IAttach* attach) {
    const PropValue data = Prop(attach, PR_ATTACH_DATA_BIN);
    const auto* bytes = data.As<Binary>();
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<missing>";
}

// Opens PR_ATTACH_DATA_OBJ as a message; the checks use it on attachments whose method is 5.
com::Ptr<IMessage> Embedded(IAttach* attach) {
    com::Ptr<com::IUnknown> object;
    EXPECT_EQ(attach->OpenProperty(PR_ATTACH_DATA_OBJ, IID_IMessage, 0, 0, object), S_OK);
    return object.As<IMessage>();
}

// -1 marks a property that is absent or not a FILETIME, so a check can assert that a time was not
// set.
std::int64_t Ticks(IMAPIProp* object, PropTag tag) {
    const PropValue value = Prop(object, tag);
    const auto* time = value.As<FILETIME>();
    return time ? static_cast<std::int64_t>(time->Ticks()) : -1;
}

// One parameterized case. name becomes the test name, the Outlook version is set before
// conversion, and check runs on the saved and reopened item.
struct MailCase {
    const char* name;
    std::string text;
    int outlookMajor = 0, outlookMinor = 0;  // 0: no Outlook version to be found
    std::function<void(IMessage*)> check;
};

// Carries a sender with a display name, one named and one bare To address, a Cc, Message-ID, Date
// and X-Priority 1. It also has a Received line whose date differs from Date. The text up to the
// first blank line doubles as the expected transport headers.
const std::string kPlainMail = Crlf(
    "Received: from relay by mx; Thu, 13 Mar 2003 14:05:00 +0100\n"
    "From: \"Ann Sender\" <ann@example.org>\n"
    "To: Bob <bob@example.org>, carl@example.org\n"
    "Cc: Dee <dee@example.org>\n"
    "Subject: Hello there\n"
    "Message-ID: <1234@example.org>\n"
    "Date: Wed, 12 Mar 2003 10:00:00 +0000\n"
    "X-Priority: 1\n"
    "\n"
    "Line one\n"
    "Line two\n");

// The backslash and braces in the HTML part are special in RTF and test its escaping. Three cases
// share this text and differ only in the Outlook version.
const std::string kAlternative = Crlf(
    "From: ann@example.org\n"
    "Subject: Rich\n"
    "Date: Wed, 12 Mar 2003 10:00:00 -0530\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/alternative; boundary=\"b1\"\n"
    "\n"
    "--b1\n"
    "Content-Type: text/plain; charset=us-ascii\n"
    "\n"
    "Plain {text}\n"
    "--b1\n"
    "Content-Type: text/html; charset=us-ascii\n"
    "\n"
    "<p>a\\b</p>\n"
    "<p>{c}</p>\n"
    "--b1--\n");

const MailCase kMailCases[] = {
    {"PlainMailIsANoteWithHeaderProperties", kPlainMail, 0, 0,
     [](IMessage* item) {
         EXPECT_EQ(Text(item, PR_MESSAGE_CLASS), "IPM.Note");
         EXPECT_EQ(Text(item, PR_SUBJECT), "Hello there");
         EXPECT_EQ(Text(item, PR_BODY), "Line one\r\nLine two\r\n");
         EXPECT_EQ(Text(item, PR_INTERNET_MESSAGE_ID), "<1234@example.org>");
         EXPECT_EQ(Text(item, PR_SENDER_NAME), "Ann Sender");
         EXPECT_EQ(Text(item, PR_SENDER_EMAIL_ADDRESS), "ann@example.org");
         EXPECT_EQ(Text(item, PR_SENDER_ADDRTYPE), "SMTP");
         EXPECT_EQ(Text(item, PR_SENT_REPRESENTING_NAME), "Ann Sender");
         // The sender entry id must equal the one-off entry built from the parsed display name and
         // address.
         EXPECT_EQ(Prop(item, PR_SENDER_ENTRYID).value,
                   Value(OneOffEntryId("Ann Sender", "ann@example.org")));
         // X-Priority 1 maps to importance 2.
         EXPECT_EQ(*Prop(item, PR_IMPORTANCE).As<std::int32_t>(), 2);
         // The headers are stored without the blank line that ends them: substr stops at the first
         // "\r\n\r\n".
         EXPECT_EQ(Text(item, PR_TRANSPORT_MESSAGE_HEADERS),
                   kPlainMail.substr(0, kPlainMail.find("\r\n\r\n")));
         // Date 10:00 +0000 gives 10:00 UTC. The Received date below, 14:05 +0100, normalizes to
         // 13:05 UTC.
         EXPECT_EQ(Ticks(item, PR_CLIENT_SUBMIT_TIME),
                   static_cast<std::int64_t>(Utc(2003, 3, 12, 10, 0).Ticks()));
         // The date after the last ";" of "Received" wins over "Date".
         EXPECT_EQ(Ticks(item, PR_MESSAGE_DELIVERY_TIME),
                   static_cast<std::int64_t>(Utc(2003, 3, 13, 13, 5).Ticks()));
         EXPECT_EQ(RecipientLines(item),
                   (std::vector<std::string>{"2:Dee <dee@example.org>", "1:Bob <bob@example.org>",
                                             "1:carl@example.org <carl@example.org>"}));
         // A text-only mail gets no compressed RTF at all.
         EXPECT_EQ(RtfText(item), "<missing>");
     }},
    {"VeskClassBuildsAContactFromHeadersAlone",
     Crlf("X-Vesk-Message-Class: IPM.Contact\nSubject: Ann\nX-Priority: 5\n\nnotes\n"), 0, 0,
     [](IMessage* item) {
         // The X-Vesk-Message-Class header alone sets the class; no MIME structure is needed.
         EXPECT_EQ(Text(item, PR_MESSAGE_CLASS), "IPM.Contact");
         EXPECT_EQ(Text(item, PR_BODY), "notes\r\n");
         // X-Priority 5 gives importance 0.
         EXPECT_EQ(*Prop(item, PR_IMPORTANCE).As<std::int32_t>(), 0);
         // No sender, no date: no sender properties, no delivery time, the zero submit time.
         EXPECT_EQ(Text(item, PR_SENDER_NAME), "<missing>");
         EXPECT_EQ(Ticks(item, PR_MESSAGE_DELIVERY_TIME), -1);
         // With no Date, a fixed tick value is written for the submit time, whereas the delivery
         // time is left unset (-1 above).
         EXPECT_EQ(Ticks(item, PR_CLIENT_SUBMIT_TIME), 94353120000000000);
     }},
    {"DeliveryTimeFromDateWhenReceivedHasNoDate",
     Crlf("Received: from relay by mx\nDate: Thu, 13 Mar 2003 14:05:00 -0530\n\nx\n"), 0, 0,
     [](IMessage* item) {
         // This Received line has no ';' date, so Date is used: 14:05 -0530 plus 5:30 gives 19:35
         // UTC.
         EXPECT_EQ(Ticks(item, PR_MESSAGE_DELIVERY_TIME),
                   static_cast<std::int64_t>(Utc(2003, 3, 13, 19, 35).Ticks()));
     }},
    {"AlternativeGivesPlainBodyAndRtf", kAlternative, 9, 0,
     [](IMessage* item) {
         EXPECT_EQ(Text(item, PR_BODY), "Plain {text}\r\n");
         // The HTML is wrapped with \fromhtml1, its backslash is doubled and its braces are
         // escaped. The first line break comes out as " \r\n", the second as "\r\n".
         EXPECT_EQ(RtfText(item), "{\\rtf1\\ansi\\fromhtml1 <p>a\\\\b</p> \r\n<p>\\{c\\}</p>\r\n}");
         // On Outlook 9.0 the HTML lives only in the RTF, so no attachment is created.
         EXPECT_EQ(AttachmentCount(item), 0);
     }},
    {"AlternativeOnOutlook80GivesMessageHtm", kAlternative, 8, 0,
     [](IMessage* item) {
         EXPECT_EQ(Text(item, PR_BODY), "Plain {text}\r\n");
         // On 8.0 there is no RTF; the HTML part becomes an attachment instead.
         EXPECT_EQ(RtfText(item), "<missing>");
         ASSERT_EQ(AttachmentCount(item), 1);
         auto attach = OpenAttachment(item, 0);
         EXPECT_EQ(Text(attach.get(), PR_ATTACH_FILENAME), "message.htm");
         EXPECT_EQ(Text(attach.get(), PR_ATTACH_LONG_FILENAME), "message.htm");
         EXPECT_EQ(Text(attach.get(), PR_DISPLAY_NAME), "message.htm");
         EXPECT_EQ(Text(attach.get(), PR_ATTACH_MIME_TAG), "text/html");
         // Method 1 is by value, and rendering position -1 means the attachment is not rendered
         // inside the body.
         EXPECT_EQ(*Prop(attach.get(), PR_ATTACH_METHOD).As<std::int32_t>(), 1);
         EXPECT_EQ(*Prop(attach.get(), PR_RENDERING_POSITION).As<std::int32_t>(), -1);
         // The attachment holds the HTML part unescaped, with CRLF line ends.
         EXPECT_EQ(AttachmentData(attach.get()), "<p>a\\b</p>\r\n<p>{c}</p>\r\n");
     }},
    {"Outlook85TakesRtf", kAlternative, 8, 5,
     [](IMessage* item) {
         // 8.0 gives an attachment while 8.5 and 9.0 give RTF, so the switch lies between 8.0 and
         // 8.5.
         EXPECT_NE(RtfText(item), "<missing>");
         EXPECT_EQ(AttachmentCount(item), 0);
     }},
    {"FirstOfTwoReplyToAddresses",
     Crlf("Reply-To: first@example.org, Second <second@example.org>\nSubject: r\n\nx\n"), 0, 0,
     [](IMessage* item) {
         // Only the first Reply-To address is kept; a bare address serves as its own name.
         EXPECT_EQ(Text(item, PR_REPLY_RECIPIENT_NAMES), "first@example.org");
         // The reply entries hold a flat entry list with exactly that one one-off entry.
         EXPECT_EQ(Prop(item, PR_REPLY_RECIPIENT_ENTRIES).value,
                   Value(FlatEntryList(OneOffEntryId("first@example.org", "first@example.org"))));
     }},
    {"AttachmentsByValue",
     Crlf("Subject: Files\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
          "--b\nContent-Type: text/plain\n\nbody\n"
          "--b\nContent-Type: image/png; name=\"dot.png\"\nContent-ID: <img1@example.org>\n"
          "Content-Transfer-Encoding: base64\n\nAAEC/w==\n"
          "--b\nContent-Type: application/octet-stream\nContent-Disposition: attachment\n\nraw\n"
          "--b--\n"),
     0, 0,
     [](IMessage* item) {
         // The first text/plain part becomes the body, not an attachment.
         EXPECT_EQ(Text(item, PR_BODY), "body\r\n");
         // The other two parts become attachments 0 and 1, in their order in the mail.
         ASSERT_EQ(AttachmentCount(item), 2);
         auto png = OpenAttachment(item, 0);
         EXPECT_EQ(Text(png.get(), PR_ATTACH_FILENAME), "dot.png");
         // The angle brackets of the Content-ID are stripped.
         EXPECT_EQ(Text(png.get(), PR_ATTACH_CONTENT_ID), "img1@example.org");
         EXPECT_EQ(Text(png.get(), PR_ATTACH_MIME_TAG), "image/png");
         // The base64 body is decoded to the four raw bytes compared here.
         EXPECT_EQ(AttachmentData(png.get()), std::string("\x00\x01\x02\xff", 4));
         auto unnamed = OpenAttachment(item, 1);
         // A part with no name takes the mail's subject as its file name, long file name and
         // display name.
         for (PropTag tag : {PR_ATTACH_FILENAME, PR_ATTACH_LONG_FILENAME, PR_DISPLAY_NAME})
             EXPECT_EQ(Text(unnamed.get(), tag), "Files");
         // A part without a Content-ID gets no content id property.
         EXPECT_EQ(Text(unnamed.get(), PR_ATTACH_CONTENT_ID), "<missing>");
         EXPECT_EQ(AttachmentData(unnamed.get()), "raw");
     }},
    {"AttachedPlainMessageBecomesAnEmbeddedMessageMarkedRead",
     Crlf("Subject: Fwd\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
          "--b\nContent-Type: text/plain\n\nsee below\n"
          "--b\nContent-Type: message/rfc822\nContent-Disposition: attachment; "
          "filename=\"in.eml\"\n\n"
          "From: Inner <inner@example.org>\nSubject: Inner subject\nMessage-ID: <in@x>\n\ninner "
          "text\n"
          "--b--\n"),
     0, 0,
     [](IMessage* item) {
         ASSERT_EQ(AttachmentCount(item), 1);
         auto attach = OpenAttachment(item, 0);
         // Method 5 is an embedded message.
         EXPECT_EQ(*Prop(attach.get(), PR_ATTACH_METHOD).As<std::int32_t>(), 5);
         // The attachment itself carries the inner message's subject as its display name, plus the
         // inner sender name and message id.
         EXPECT_EQ(Text(attach.get(), PR_DISPLAY_NAME), "Inner subject");
         EXPECT_EQ(Text(attach.get(), PR_SENDER_NAME), "Inner");
         EXPECT_EQ(Text(attach.get(), PR_INTERNET_MESSAGE_ID), "<in@x>");
         auto inner = Embedded(attach.get());
         ASSERT_TRUE(inner);
         EXPECT_EQ(Text(inner.get(), PR_SUBJECT), "Inner subject");
         EXPECT_EQ(Text(inner.get(), PR_BODY), "inner text\r\n");
         // The embedded message is marked read (flag value 1) and nothing else.
         EXPECT_EQ(*Prop(inner.get(), PR_MESSAGE_FLAGS).As<std::int32_t>(), 1);
     }},
    {"AttachedMultipartMessageIsKeptAsAnEmbeddedMessage",
     Crlf("Subject: Fwd\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
          "--b\nContent-Type: text/plain\n\nsee below\n"
          "--b\nContent-Type: message/rfc822\nContent-Disposition: attachment\n\n"
          "Subject: Inner\nContent-Type: multipart/mixed; boundary=\"c\"\n\n"
          "--c\nContent-Type: application/pdf; name=\"doc.pdf\"\n\n%PDF\n"
          "--c\nContent-Type: application/octet-stream\nContent-Disposition: attachment\n\nxyz\n"
          "--c--\n"
          "--b--\n"),
     0, 0,
     [](IMessage* item) {
         ASSERT_EQ(AttachmentCount(item), 1);
         auto attach = OpenAttachment(item, 0);
         EXPECT_EQ(*Prop(attach.get(), PR_ATTACH_METHOD).As<std::int32_t>(), 5);
         // The display name comes from the inner subject, not from a file name.
         EXPECT_EQ(Text(attach.get(), PR_DISPLAY_NAME), "Inner");
         auto inner = Embedded(attach.get());
         ASSERT_TRUE(inner);
         EXPECT_EQ(Text(inner.get(), PR_SUBJECT), "Inner");
         // Read, and the store adds the attachment bit.
         EXPECT_EQ(*Prop(inner.get(), PR_MESSAGE_FLAGS).As<std::int32_t>(),
                   MSGFLAG_READ | MSGFLAG_HASATTACH);
         // The inner message's own two parts are unpacked as its attachments, in order.
         ASSERT_EQ(AttachmentCount(inner.get()), 2);
         auto pdf = OpenAttachment(inner.get(), 0);
         EXPECT_EQ(Text(pdf.get(), PR_ATTACH_FILENAME), "doc.pdf");
         EXPECT_EQ(AttachmentData(pdf.get()), "%PDF");
         auto unnamed = OpenAttachment(inner.get(), 1);
         // An unnamed part inside the inner message is named after the inner subject, not the
         // outer one.
         EXPECT_EQ(Text(unnamed.get(), PR_DISPLAY_NAME), "Inner");
         EXPECT_EQ(AttachmentData(unnamed.get()), "xyz");
     }},
    {"AttachedMessageAsTextPart",
     Crlf("Subject: Digest\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
          "--b\nContent-Type: text/plain\n\nfirst\n"
          "--b\nContent-Type: message/rfc822\n\nSubject: \nX-Vesk-Message-Class: "
          "IPM.Contact\n\nbody\n"
          "--b--\n"),
     0, 0,
     [](IMessage* item) {
         ASSERT_EQ(AttachmentCount(item), 1);
         auto attach = OpenAttachment(item, 0);
         // An empty inner Subject yields the display name "Untitled".
         EXPECT_EQ(Text(attach.get(), PR_DISPLAY_NAME), "Untitled");
         // Even without a Content-Disposition the part keeps its MIME type as the attach MIME tag.
         EXPECT_EQ(Text(attach.get(), PR_ATTACH_MIME_TAG), "message/rfc822");
         auto inner = Embedded(attach.get());
         ASSERT_TRUE(inner);
         // The inner X-Vesk class applies to the embedded message.
         EXPECT_EQ(Text(inner.get(), PR_MESSAGE_CLASS), "IPM.Contact");
     }},
};

class OrdinaryMail : public ConvertTest, public ::testing::WithParamInterface<MailCase> {};

// Sets the Outlook version, parses the text and converts it into a fresh item. It requires the
// Converted code and no temp files left over. It then saves and reopens, so the checks see what
// the store kept, such as the attachment flag the store adds.
TEST_P(OrdinaryMail, BecomesAnItem) {
    const MailCase& row = GetParam();
    SetOutlookVersion(row.outlookMajor, row.outlookMinor);
    ScratchStore& store = NewStore("inbox");
    com::Ptr<IMessage> item = store.NewMessage();
    {
        mime::TIdMessage msg;
        TMsgImport convert;
        ASSERT_TRUE(convert.TextToMessage(row.text, msg).ok());
        const TImportResult result = convert.MessageToItem(msg, item.get(), false);
        ASSERT_TRUE(result.ok()) << result.Error;
        EXPECT_EQ(result.Code, TImportCode::Converted);
        EXPECT_EQ(TempFiles(), std::vector<std::string>{});
    }
    ASSERT_EQ(item->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    row.check(store.Reopen(item.get()).get());
}

// Each case is named by its name field, so those strings must be unique and valid test names.
INSTANTIATE_TEST_SUITE_P(Cases, OrdinaryMail, ::testing::ValuesIn(kMailCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each X-Priority value, and none, lands on its own importance (0 low, 1 normal, 2 high).
TEST_F(ConvertTest, XPriorityGivesTheImportance) {
    // importance is the value expected after the header is converted.
    struct Case {
        const char* header;
        std::int32_t importance;
    };
    ScratchStore& store = NewStore("priority");
    // 1 and 2 give 2, 3 gives 1, 4 and 5 give 0, and no header gives 1. Text after the number,
    // such as "(Highest)", does not change the result.
    for (const Case& c : {Case{"X-Priority: 1 (Highest)\n", 2}, Case{"X-Priority: 2\n", 2},
                          Case{"X-Priority: 3\n", 1}, Case{"X-Priority: 4\n", 0},
                          Case{"X-Priority: 5 (Lowest)\n", 0}, Case{"", 1}}) {
        SCOPED_TRACE(c.header);
        com::Ptr<IMessage> item = store.NewMessage();
        mime::TIdMessage msg;
        TMsgImport convert;
        ASSERT_TRUE(
            convert.TextToMessage(Crlf(std::string("Subject: p\n") + c.header + "\nbody\n"), msg)
                .ok());
        ASSERT_TRUE(convert.MessageToItem(msg, item.get(), false).ok());
        ASSERT_EQ(item->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
        const PropValue importance = Prop(store.Reopen(item.get()).get(), PR_IMPORTANCE);
        // Checked for null before the dereference below.
        ASSERT_NE(importance.As<std::int32_t>(), nullptr);
        EXPECT_EQ(*importance.As<std::int32_t>(), c.importance);
    }
}

TEST_F(ConvertTest, AnItemThatRefusesTheHeaderPropertiesGivesAFailure) {
    ScratchStore& store = NewStore("inbox");
    com::Ptr<IMessage> item = store.NewMessage();
    // After this save the item refuses writes, so writing the header properties must fail.
    ASSERT_EQ(item->SaveChanges(KEEP_OPEN_READONLY), S_OK);  // read-only from now on
    mime::TIdMessage msg;
    TMsgImport convert;
    ASSERT_TRUE(convert
                    .TextToMessage(Crlf("Subject: s\nContent-Type: multipart/mixed; boundary=b\n\n"
                                        "--b\nContent-Disposition: attachment\n\ndata\n--b--\n"),
                                   msg)
                    .ok());
    // Parsing alone leaves one temp file, for the single attachment part. The later check shows
    // that a failed conversion still removes it.
    ASSERT_EQ(TempFiles().size(), 1u);
    const TImportResult result = convert.MessageToItem(msg, item.get(), false);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(TempFiles(), std::vector<std::string>{});
}

// Every .msg file under the mime corpus, searched recursively, must parse, convert without
// leftover temp files and save. The final count keeps an empty corpus from passing.
TEST_F(ConvertTest, EveryCorpusMessageConvertsAndLeavesNoFileBehind) {
    FL_REQUIRE_CORPORA();
    ScratchStore& store = NewStore("corpus");
    int converted = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(fl::test::CorporaDir() / "mime")) {
        // Files with any other extension are skipped.
        if (entry.path().extension() != ".msg") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        com::Ptr<IMessage> item = store.NewMessage();
        {
            mime::TIdMessage msg;
            TMsgImport convert;
            ASSERT_TRUE(convert.TextToMessage(text, msg).ok());
            const TImportResult result = convert.MessageToItem(msg, item.get(), false);
            ASSERT_TRUE(result.ok()) << result.Error;
            EXPECT_EQ(TempFiles(), std::vector<std::string>{});
        }
        EXPECT_EQ(item->SaveChanges(0), S_OK);
        ++converted;
    }
    EXPECT_GT(converted, 0);
}

}  // namespace
}  // namespace fernlink::test

namespace fernlink::test {
namespace {

// Messages attached inside attached messages, deeper than the conversion unpacks.
std::string NestedMessages(int levels) {
    // Builds the text from the inside out. Each pass wraps the current text as the message/rfc822
    // part of a multipart with its own boundary "b<level>". For levels=2, level 2 wraps the
    // innermost message first, then level 1 wraps that, so the top subject is "level 1". Distinct
    // boundaries keep an inner closing line from ending an outer part.
    std::string text = "Subject: innermost\r\n\r\nend\r\n";
    for (int level = levels; level > 0; --level) {
        const std::string boundary = "b" + std::to_string(level);
        text = "Subject: level " + std::to_string(level) +
               "\r\nContent-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n--" +
               boundary + "\r\nContent-Type: message/rfc822\r\n\r\n" + text + "\r\n--" + boundary +
               "--\r\n";
    }
    return text;
}

TEST_F(ConvertTest, AttachedMessagesAreUnpackedToABoundedDepth) {
    ScratchStore& store = NewStore("inbox");
    com::Ptr<mapi::IMessage> item = store.NewMessage();
    {
        mime::TIdMessage msg;
        TMsgImport convert;
        // Four levels more than kMaxNesting, so the input is deeper than the conversion unpacks.
        ASSERT_TRUE(convert.TextToMessage(NestedMessages(TMsgImport::kMaxNesting + 4), msg).ok());
        ASSERT_TRUE(convert.MessageToItem(msg, item.get(), false).ok());
    }
    EXPECT_EQ(TempFiles(), std::vector<std::string>{});
    int depth = 0;
    // Walks down while a level has exactly one attachment. The top item is level 1, so the message
    // reached after depth+1 steps is "level depth+2". The walk must stop after exactly kMaxNesting
    // embedded messages.
    for (com::Ptr<mapi::IMessage> level = item; AttachmentCount(level.get()) == 1; ++depth) {
        auto attach = OpenAttachment(level.get(), 0);
        level = Embedded(attach.get());
        ASSERT_TRUE(level);
        EXPECT_EQ(Text(level.get(), mapi::PR_SUBJECT), "level " + std::to_string(depth + 2));
    }
    EXPECT_EQ(depth, TMsgImport::kMaxNesting);
}

}  // namespace
}  // namespace fernlink::test
