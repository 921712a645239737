// The text of an item: header, body part and the TNEF part, byte for byte where fixed.
#include <functional>

#include "fernlink/convert/uImport.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/named_prop.h"
#include "platform/mapi/tags.h"
#include "platform/mime/text_util.h"
#include "tests/fernlink/convert/convert_test_env.h"
#include "tests/support/faulty_message.h"

namespace fernlink::test {
namespace {

using namespace mapi;

std::string Crlf(std::string_view text) {
    // Only LF-only literals are passed, so each LF becomes exactly one CRLF.
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The boundary is a fixed string, so the whole header and body part can be compared byte for byte.
constexpr std::string_view kFixedLines =
    "Content-Type: multipart/mixed; boundary=\"=_NextPart_2rfkindysadvnqw3nerasdf\"\n"
    "MIME-Version: 1.0\n";

struct HeaderCase {
    // name also serves as the gtest parameter name, so it must stay a valid identifier.
    const char* name;
    std::function<void(IMessage*)> fill;
    // Ends with the LF of the last header line; the empty line is not included.
    std::string header;  // everything up to the empty line that ends the header
};

void Contact(IMessage* item) {
    // The creation time of 08:00 UTC shows up in the header as 10:00 +0200 because of the
    // fixture's fixed zone.
    Set(item, {String8Prop(PR_MESSAGE_CLASS, "IPM.Contact"), String8Prop(PR_SUBJECT, "Ann"),
               TimeProp(PR_CREATION_TIME, Utc(2003, 6, 5, 8, 0))});
}

void Appointment(IMessage* item) {
    // The class is in mixed case on purpose; the named time with id 0x820D, at 07:30 UTC, appears
    // as X-StartDateTime 09:30:00 in local time and with no zone.
    Set(item,
        {String8Prop(PR_MESSAGE_CLASS, "ipm.appointment.Custom"),
         String8Prop(PR_SUBJECT, "Meeting"), TimeProp(PR_CREATION_TIME, Utc(2003, 6, 5, 8, 0)),
         String8Prop(PR_SENDER_NAME, "Bob"),
         String8Prop(PR_SENDER_EMAIL_ADDRESS, "bob@example.org"),
         TimeProp(Named(item, PSETID_Appointment, 0x820D, PT_SYSTIME), Utc(2003, 6, 5, 7, 30))});
}

// Importance maps 2 to X-Priority 1, 1 or no value to 3, and 0 to 5; the X-IsRecurring line
// appears only when the boolean with id 0x8223 is set at all.
const HeaderCase kHeaderCases[] = {
    {"ContactHasNoCalendarHeadersAndNoSender", Contact,
     "Subject: Ann\n" + std::string(kFixedLines) +
         "Date: Thu, 5 Jun 2003 10:00:00 +0200\nX-Priority: 3\nX-Library: Corvane Groupware 1.0\n"},
    {"AppointmentOfAnyCaseWithoutRecurrence", Appointment,
     "From: Bob <bob@example.org>\nSubject: Meeting\n" + std::string(kFixedLines) +
         "Date: Thu, 5 Jun 2003 10:00:00 +0200\nX-Priority: 3\nX-Library: Corvane Groupware 1.0\n"
         "X-StartDateTime: 2003-06-05 09:30:00\n"},
    {"RecurringAppointment",
     [](IMessage* item) {
         Appointment(item);
         Set(item, {BoolProp(Named(item, PSETID_Appointment, 0x8223, PT_BOOLEAN), true)});
     },
     "From: Bob <bob@example.org>\nSubject: Meeting\n" + std::string(kFixedLines) +
         "Date: Thu, 5 Jun 2003 10:00:00 +0200\nX-Priority: 3\nX-Library: Corvane Groupware 1.0\n"
         "X-StartDateTime: 2003-06-05 09:30:00\nX-IsRecurring: Yes\n"},
    {"AppointmentNotRecurring",
     [](IMessage* item) {
         Appointment(item);
         Set(item, {BoolProp(Named(item, PSETID_Appointment, 0x8223, PT_BOOLEAN), false)});
     },
     "From: Bob <bob@example.org>\nSubject: Meeting\n" + std::string(kFixedLines) +
         "Date: Thu, 5 Jun 2003 10:00:00 +0200\nX-Priority: 3\nX-Library: Corvane Groupware 1.0\n"
         "X-StartDateTime: 2003-06-05 09:30:00\nX-IsRecurring: No\n"},
    {"HighImportance",
     [](IMessage* item) {
         Contact(item);
         Set(item, {LongProp(PR_IMPORTANCE, 2)});
     },
     "Subject: Ann\n" + std::string(kFixedLines) +
         "Date: Thu, 5 Jun 2003 10:00:00 +0200\nX-Priority: 1\nX-Library: Corvane Groupware 1.0\n"},
    {"NormalImportance",
     [](IMessage* item) {
         Contact(item);
         Set(item, {LongProp(PR_IMPORTANCE, 1)});
     },
     "Subject: Ann\n" + std::string(kFixedLines) +
         "Date: Thu, 5 Jun 2003 10:00:00 +0200\nX-Priority: 3\nX-Library: Corvane Groupware 1.0\n"},
    {"LowImportance",
     [](IMessage* item) {
         Contact(item);
         Set(item, {LongProp(PR_IMPORTANCE, 0)});
     },
     "Subject: Ann\n" + std::string(kFixedLines) +
         "Date: Thu, 5 Jun 2003 10:00:00 +0200\nX-Priority: 5\nX-Library: Corvane Groupware 1.0\n"},
    {"NoCreationTimeGivesTheZeroDate",
     [](IMessage* item) { Set(item, {String8Prop(PR_MESSAGE_CLASS, "IPM.StickyNote")}); },
     std::string(kFixedLines) + "Date: Sat, 30 Dec 1899 00:00:00 +0200\nX-Priority: 3\nX-Library: "
                                "Corvane Groupware 1.0\n"},
    {"ToAndCcListedBccNowhere",
     [](IMessage* item) {
         Contact(item);
         RowSet rows;
         // Added in the order Ann, Cy, Bea, Dee; the header gathers To in table order, then Cc,
         // and leaves Bcc out.
         const std::pair<const char*, ULONG> people[] = {
             {"Ann", MAPI_TO}, {"Cy", MAPI_CC}, {"Bea", MAPI_TO}, {"Dee", MAPI_BCC}};
         for (const auto& [who, type] : people) {
             rows.push_back({String8Prop(PR_DISPLAY_NAME, who),
                             String8Prop(PR_EMAIL_ADDRESS, std::string(who) + "@example.org"),
                             LongProp(PR_RECIPIENT_TYPE, static_cast<std::int32_t>(type))});
         }
         ASSERT_EQ(item->ModifyRecipients(MODRECIP_ADD, rows), S_OK);
     },
     "Subject: Ann\nTo: Ann <Ann@example.org>, Bea <Bea@example.org>\nCc: Cy <Cy@example.org>\n" +
         std::string(kFixedLines) +
         "Date: Thu, 5 Jun 2003 10:00:00 +0200\nX-Priority: 3\nX-Library: Corvane Groupware 1.0\n"},
};

// Joins the fixture with the case table, so each HeaderCase runs as its own test.
class ItemHeader : public ConvertTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(ItemHeader, IsWrittenAsFixed) {
    ScratchStore& store = NewStore("items");
    com::Ptr<IMessage> item = store.NewMessage();
    GetParam().fill(item.get());
    // A failed ASSERT inside fill returns only from fill; this stops the test before it saves a
    // half-built item.
    if (HasFatalFailure()) return;
    // KEEP_OPEN_READWRITE keeps the item open for DeleteProps and for conversion after the save.
    ASSERT_EQ(item->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    // A creation time the store set itself would not be predictable.
    if (std::string(GetParam().name) == "NoCreationTimeGivesTheZeroDate") {
        ASSERT_EQ(item->DeleteProps({PR_CREATION_TIME}, nullptr), S_OK);
    }

    mime::TIdMessage msg;
    TMsgImport convert;
    ASSERT_TRUE(convert.ItemToMessage(item.get(), msg).ok());
    std::string text;
    ASSERT_TRUE(convert.MessageToText(msg, text).ok());
    // Cuts through the CRLF that ends the last header line; if no empty line exists, npos + 2
    // wraps to 1 and only one character is compared.
    EXPECT_EQ(text.substr(0, text.find("\r\n\r\n") + 2), Crlf(GetParam().header));
}

INSTANTIATE_TEST_SUITE_P(Cases, ItemHeader, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConvertTest, BodyAndTnefPartsFollowTheFixedLayout) {
    struct Row {
        const char* body;
        const char* lines;  // what the body part holds
    };
    // The first body shows that dot-leading lines are left as they are and that a missing final
    // break is added; the empty body is never set.
    const Row rows[] = {
        {"one\r\n.dot\r\n..dots\r\nend", "one\n.dot\n..dots\nend\n"},
        {"", ""},
    };
    ScratchStore& store = NewStore("items");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        com::Ptr<IMessage> item = store.NewMessage();
        Contact(item.get());
        if (*row.body) Set(item.get(), {String8Prop(PR_BODY, row.body)});
        ASSERT_EQ(item->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
        mime::TIdMessage msg;
        TMsgImport convert;
        ASSERT_TRUE(convert.ItemToMessage(item.get(), msg).ok());
        std::string text;
        ASSERT_TRUE(convert.MessageToText(msg, text).ok());

        // Covers everything from the empty line after the header up to the first base64 line;
        // continuation lines are indented by eight spaces.
        const std::string bodyPart = Crlf(
            "\nThis is a multi-part message in MIME format\n\n"
            "--=_NextPart_2rfkindysadvnqw3nerasdf\n"
            "Content-Type: text/plain\nContent-Transfer-Encoding: 7bit\n\n" +
            std::string(row.lines) +
            "\n--=_NextPart_2rfkindysadvnqw3nerasdf\n"
            "Content-Type: application/ms-tnef;\n        name=\"winmail.dat\"\n"
            "Content-Transfer-Encoding: base64\n"
            "Content-Disposition: attachment;\n        filename=\"winmail.dat\"\n\n");
        // Points at the second CRLF of the empty line, which matches the leading "\n" of bodyPart.
        const std::size_t start = text.find("\r\n\r\n") + 2;
        ASSERT_EQ(text.substr(start, bodyPart.size()), bodyPart);

        const std::string tail = text.substr(start + bodyPart.size());
        // The break after the last base64 line, an empty line, and the closing boundary.
        const std::string closing = "\r\n\r\n--=_NextPart_2rfkindysadvnqw3nerasdf--\r\n";
        ASSERT_GE(tail.size(), closing.size());
        EXPECT_EQ(tail.substr(tail.size() - closing.size()), closing);
        // Needs at least two lines, and every line except the last must be exactly 76 characters.
        const auto base64 = mime::SplitLines(tail.substr(0, tail.size() - closing.size()));
        ASSERT_GT(base64.size(), 1u);
        for (std::size_t i = 0; i + 1 < base64.size(); ++i)
            EXPECT_EQ(base64[i].size(), 76u);
        EXPECT_EQ(base64.front().substr(0, 4), "eJ8+");  // the TNEF signature
    }
}

TEST_F(ConvertTest, AnItemThatCannotBeReadOrEncodedGivesAFailureAndNoMessage) {
    ScratchStore& store = NewStore("items");
    com::Ptr<IMessage> item = store.NewMessage();
    Contact(item.get());
    Set(item.get(), {String8Prop(PR_BODY, "text")});
    ASSERT_EQ(item->SaveChanges(KEEP_OPEN_READWRITE), S_OK);

    using fl::test::MapiCall;
    struct Case {
        const char* name;
        std::vector<MapiCall> failing;
    };
    // Both cases also fail GetAllProps, so no path for reading properties is left open.
    const Case cases[] = {
        {"no property reads", {MapiCall::GetProps, MapiCall::GetAllProps}},
        {"no property list", {MapiCall::GetPropList, MapiCall::GetAllProps}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New faults for each case, so failures from one case do not carry over into the next.
        auto faults = std::make_shared<fl::test::MapiFaults>();
        for (const MapiCall call : c.failing)
            faults->Fail(call);
        auto faulty = fl::test::WrapWithFaults(item, faults);
        mime::TIdMessage msg;
        TMsgImport convert;
        const TImportStatus status = convert.ItemToMessage(faulty.get(), msg);
        EXPECT_FALSE(status.ok());
        EXPECT_TRUE(msg.Subject.empty());
        EXPECT_TRUE(msg.Body.empty());
        EXPECT_TRUE(msg.MessageParts.empty());
        // A failed conversion must not leave a temporary file behind in the root's temporary
        // directory.
        EXPECT_EQ(TempFiles(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace fernlink::test
