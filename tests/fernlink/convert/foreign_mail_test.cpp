// Mail of other programs in other scripts. winmail.dat parts from the samples kept in the
// repository: text of other code pages arrives as the sample documents it, the stream's
// recipient table replaces the recipients of the header, and a damaged stream gives the
// attachments that can be trusted. MIME text: encoded words, RFC 2231 parameters and bodies in
// any character set arrive whole.
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "fernlink/convert/uImport.h"
#include "platform/mapi/codepage.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/mime/transfer_encoding.h"
#include "tests/fernlink/convert/convert_test_env.h"

namespace fernlink::test {
namespace {

using namespace mapi;
namespace fs = std::filesystem;

// Sample trees under the corpora root fixed at build time; each holds a manifest.json that lists
// the files and what they must convert to.
const fs::path kSamples = fs::path(FL_REPO_CORPORA_DIR) / "tnef";
const fs::path kMimeSamples = fs::path(FL_REPO_CORPORA_DIR) / "mime";

std::string Slurp(const fs::path& path) {
    // A missing file reads as an empty string and not as an error, so a bad manifest path shows up
    // as a failing parse or conversion.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A mail as a foreign client sends it: a header recipient and the stream as winmail.dat.
std::string MailWith(const std::string& tnef) {
    // The header recipient is there so the test can see whether the stream's recipient table
    // replaces it.
    std::string text =
        "From: Sender <sender@example.org>\r\n"
        "To: Header Recipient <header@example.org>\r\n"
        "Subject: header subject\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
        "--b\r\nContent-Type: text/plain\r\n\r\nplain text\r\n"
        "--b\r\nContent-Type: application/ms-tnef; name=\"winmail.dat\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment; filename=\"winmail.dat\"\r\n\r\n";
    const std::string encoded = mime::Base64Encode(tnef);
    // Wraps the base64 text in lines of 76 characters; only the last line may be shorter.
    for (std::size_t i = 0; i < encoded.size(); i += 76)
        text += encoded.substr(i, 76) + "\r\n";
    return text + "--b--\r\n";
}

std::string Utf8(IMAPIProp* object, PropTag tag) {
    const PropValue value = Prop(object, tag);
    // Only a Unicode value counts; it is turned into UTF-8 to compare with the manifest and the
    // literals, and any other value gives "<missing>".
    const auto* text = value.As<std::u16string>();
    return text ? Utf16ToUtf8(*text) : "<missing>";
}

std::vector<std::string> Recipients(IMessage* item) {
    com::Ptr<IMAPITable> table;
    EXPECT_EQ(item->GetRecipientTable(0, table), S_OK);
    // The display name is read through its Unicode tag, while the address stays string8.
    const PropTagArray columns{PR_RECIPIENT_TYPE, PR_DISPLAY_NAME_W, PR_EMAIL_ADDRESS};
    RowSet rows;
    EXPECT_EQ(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows), S_OK);
    std::vector<std::string> out;
    for (const Row& row : rows) {
        const auto* type = row[0].As<std::int32_t>();
        const auto* name = row[1].As<std::u16string>();
        const auto* address = row[2].As<std::string>();
        out.push_back(std::to_string(type ? *type : -1) + ":" + (name ? Utf16ToUtf8(*name) : "?") +
                      " <" + (address ? *address : "?") + ">");
    }
    return out;
}

// Each attachment as "name (size bytes)".
std::vector<std::string> Attachments(IMessage* item) {
    com::Ptr<IMAPITable> table;
    EXPECT_EQ(item->GetAttachmentTable(0, table), S_OK);
    // The table supplies only the numbers; each attachment is then opened to read its data and its
    // name.
    const PropTagArray columns{PR_ATTACH_NUM};
    RowSet rows;
    EXPECT_EQ(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows), S_OK);
    std::vector<std::string> out;
    for (const Row& row : rows) {
        com::Ptr<IAttach> attach;
        EXPECT_EQ(item->OpenAttach(static_cast<ULONG>(*row[0].As<std::int32_t>()), nullptr,
                                   MAPI_BEST_ACCESS, attach),
                  S_OK);
        const PropValue data = Prop(attach.get(), PR_ATTACH_DATA_BIN);
        const auto* bytes = data.As<Binary>();
        // Asks for the Unicode form of the long file name; no name gives "<missing>" and no data
        // gives 0 bytes.
        out.push_back(Utf8(attach.get(), PROP_TAG(PT_UNICODE, PROP_ID(PR_ATTACH_LONG_FILENAME))) +
                      " (" + std::to_string(bytes ? bytes->size() : 0) + " bytes)");
    }
    return out;
}

TEST_F(ConvertTest, ForeignStreamsArriveAsTheirSamplesDocumentThem) {
    const auto manifest = nlohmann::json::parse(Slurp(kSamples / "manifest.json"));
    ScratchStore& store = NewStore("foreign");
    int samples = 0;
    // Each sample is imported into a fresh item of the same store, and its subject, body,
    // recipients and attachments are then compared with the manifest's entries.
    for (const auto& sample : manifest["samples"]) {
        const std::string id = sample["id"];
        SCOPED_TRACE(id);
        com::Ptr<IMessage> item = store.NewMessage();
        {
            // The block drops msg and the converter before the item is checked and saved.
            mime::TIdMessage msg;
            TMsgImport convert;
            ASSERT_TRUE(convert
                            .TextToMessage(
                                MailWith(Slurp(kSamples / sample["file"].get<std::string>())), msg)
                            .ok());
            const TImportResult result = convert.MessageToItem(msg, item.get(), true);
            ASSERT_TRUE(result.ok()) << result.Error;
        }
        EXPECT_EQ(Utf8(item.get(), PR_SUBJECT_W), sample["subject"].get<std::string>());
        EXPECT_EQ(Utf8(item.get(), PR_BODY_W), sample["body"].get<std::string>());

        std::vector<std::string> recipients;
        for (const auto& r : sample["recipients"]) {
            recipients.push_back(std::to_string(r["type"].get<int>()) + ":" +
                                 r["name"].get<std::string>() + " <" +
                                 r["address"].get<std::string>() + ">");
        }
        // Without a recipient table in the stream, the header's recipients stay.
        if (recipients.empty()) recipients = {"1:Header Recipient <header@example.org>"};
        EXPECT_EQ(Recipients(item.get()), recipients);

        std::vector<std::string> attachments;
        // The order of the manifest entries must match the attachment table's order.
        for (const auto& a : sample["attachments"]) {
            attachments.push_back(a["name"].get<std::string>() + " (" +
                                  std::to_string(a["size"].get<int>()) + " bytes)");
        }
        EXPECT_EQ(Attachments(item.get()), attachments);
        // Confirms that the converted item can also be stored.
        EXPECT_EQ(item->SaveChanges(0), S_OK);
        ++samples;
    }
    // Without this floor, a manifest listing no samples would let the loop pass without checking
    // anything.
    EXPECT_GE(samples, 5);
}

std::string Crlf(std::string_view text) {
    // Inserts a CR before every LF; text that already uses CRLF would come out as "\r\r\n", so
    // only LF-only input may be passed.
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TEST_F(ConvertTest, PublicMimeSamplesArriveAsTheirManifestSays) {
    // Samples on disk use bare LF and are turned into CRLF before import; besides subject and
    // body, only attachments that hold embedded messages are compared.
    const auto manifest = nlohmann::json::parse(Slurp(kMimeSamples / "manifest.json"));
    ScratchStore& store = NewStore("mime-samples");
    for (const auto& sample : manifest["samples"]) {
        SCOPED_TRACE(sample["id"].get<std::string>());
        com::Ptr<IMessage> item = store.NewMessage();
        {
            mime::TIdMessage msg;
            TMsgImport convert;
            ASSERT_TRUE(convert
                            .TextToMessage(
                                Crlf(Slurp(kMimeSamples / sample["file"].get<std::string>())), msg)
                            .ok());
            const TImportResult result = convert.MessageToItem(msg, item.get(), true);
            ASSERT_TRUE(result.ok()) << result.Error;
        }
        EXPECT_EQ(Utf8(item.get(), PR_SUBJECT_W), sample["subject"].get<std::string>());
        EXPECT_EQ(Utf8(item.get(), PR_BODY_W), sample["body"].get<std::string>());
        std::vector<std::string> embedded;
        com::Ptr<IMAPITable> table;
        ASSERT_EQ(item->GetAttachmentTable(0, table), S_OK);
        const PropTagArray columns{PR_ATTACH_NUM, PR_ATTACH_METHOD};
        RowSet rows;
        ASSERT_EQ(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows), S_OK);
        for (const Row& row : rows) {
            const auto* method = row[1].As<std::int32_t>();
            // A missing method is treated like a non-embedded attachment and skipped.
            if (!method || *method != ATTACH_EMBEDDED_MSG) continue;
            com::Ptr<IAttach> attach;
            ASSERT_EQ(item->OpenAttach(static_cast<ULONG>(*row[0].As<std::int32_t>()), nullptr,
                                       MAPI_BEST_ACCESS, attach),
                      S_OK);
            com::Ptr<com::IUnknown> object;
            // Opens the embedded message through its data-object property, asking for IMessage.
            ASSERT_EQ(attach->OpenProperty(PR_ATTACH_DATA_OBJ, IID_IMessage, 0, 0, object), S_OK);
            const std::string subject = Utf8(object.As<IMessage>().get(), PR_SUBJECT_W);
            // Each embedded attachment's display name must equal the inner message's subject.
            EXPECT_EQ(Utf8(attach.get(), PR_DISPLAY_NAME_W), subject);
            embedded.push_back(subject);
        }
        // Compared in attachment-table order.
        EXPECT_EQ(embedded, sample["embedded_subjects"].get<std::vector<std::string>>());
        EXPECT_EQ(item->SaveChanges(0), S_OK);
    }
}

TEST_F(ConvertTest, MimeTextOfAnyCharacterSetArrivesWhole) {
    // "Привет" in KOI8-R, base64 encoded word in UTF-8 for the subject, Q in GB2312 for a name,
    // an RFC 2231 file name in UTF-8 continued over two parameters.
    const std::string text =
        "From: =?gb2312?Q?=D5=C5=CE=B0?= <zhang@example.org>\r\n"
        "To: =?utf-8?B?0JjQstCw0L0=?= <ivan@example.org>, Plain <plain@example.org>\r\n"
        "Subject: =?utf-8?B?0J7RgtGH0ZHRgiDQt9CwINC80LDRgNGC?= =?iso-8859-5?Q?_=B8?=\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
        "--b\r\nContent-Type: text/plain; charset=koi8-r\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n\xF0\xD2\xC9\xD7\xC5\xD4\r\n"
        "--b\r\nContent-Type: application/octet-stream\r\n"
        "Content-Disposition: attachment;\r\n"
        " filename*0*=utf-8''%D0%BE%D1%82%D1%87%D1%91%D1%82;\r\n"
        " filename*1=.txt\r\n\r\ndata\r\n"
        "--b\r\nContent-Type: text/plain; name=\"=?windows-1252?Q?caf=E9.txt?=\"\r\n"
        "Content-Disposition: attachment\r\n\r\nlatin\r\n"
        "--b\r\nContent-Type: message/rfc822\r\n\r\n"
        "Subject: =?koi8-r?B?8NLJ18XU?=\r\n\r\ninner\r\n"
        "--b--\r\n";
    // The header has two adjacent encoded words; per RFC 2047 the whitespace between them is
    // dropped, so any space in the result comes from inside the words.
    ScratchStore& store = NewStore("mime");
    com::Ptr<IMessage> item = store.NewMessage();
    {
        mime::TIdMessage msg;
        TMsgImport convert;
        ASSERT_TRUE(convert.TextToMessage(text, msg).ok());
        const TImportResult result = convert.MessageToItem(msg, item.get(), true);
        ASSERT_TRUE(result.ok()) << result.Error;
    }
    EXPECT_EQ(Utf8(item.get(), PR_SUBJECT_W), "Отчёт за март И");
    // The body keeps its CRLF, because only the line break right before a boundary belongs to the
    // boundary.
    EXPECT_EQ(Utf8(item.get(), PR_BODY_W), "Привет\r\n");
    // Reads the sender name through the Unicode form of its tag.
    EXPECT_EQ(Utf8(item.get(), PROP_TAG(PT_UNICODE, PROP_ID(PR_SENDER_NAME))), "张伟");
    EXPECT_EQ(Recipients(item.get()), (std::vector<std::string>{"1:Иван <ivan@example.org>",
                                                                "1:Plain <plain@example.org>"}));
    // The message/rfc822 part comes third, with no file name and no data bytes, so it lists as
    // "<missing> (0 bytes)".
    EXPECT_EQ(Attachments(item.get()),
              (std::vector<std::string>{"отчёт.txt (4 bytes)", "café.txt (5 bytes)",
                                        "<missing> (0 bytes)"}));
    com::Ptr<IAttach> attached;
    // Attachment number 2 is that third, embedded part; its display name is taken from the inner
    // subject.
    ASSERT_EQ(item->OpenAttach(2, nullptr, MAPI_BEST_ACCESS, attached), S_OK);
    EXPECT_EQ(Utf8(attached.get(), PR_DISPLAY_NAME_W), "Привет");
    EXPECT_EQ(item->SaveChanges(0), S_OK);
}

}  // namespace
}  // namespace fernlink::test
