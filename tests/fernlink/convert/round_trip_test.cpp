// Items go to text and back into a store of their own: what comes back is the item.
#include <functional>
#include <set>
#include <sstream>

#include "fernlink/convert/uImport.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/named_prop.h"
#include "platform/mapi/tags.h"
#include "tests/fernlink/convert/convert_test_env.h"

namespace fernlink::test {
namespace {

using namespace mapi;

// The property lines of the message itself (before its first attachment), without the ones a
// conversion leaves to the caller (read state, icon, last verb, flag status).
std::set<std::string> OwnPropLines(IMessage* item) {
    std::istringstream in(mapi::codec_streams::test::Describe(item));
    std::set<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line == "attachment") break;
        if (line.rfind("0x0E07 ", 0) == 0 || line.rfind("0x1080 ", 0) == 0 ||
            line.rfind("0x1081 ", 0) == 0 || line.rfind("0x1090 ", 0) == 0)
            continue;
        lines.insert(line);
    }
    return lines;
}

struct Item {
    const char* name;
    std::function<void(IMessage*)> fill;
    const char* calendarHeaders = "";  // what the text carries after "X-Library"
};

Binary AllBytes(std::size_t size) {
    Binary data(size);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return data;
}

void Common(IMessage* item, const char* messageClass, const char* subject) {
    Set(item, {String8Prop(PR_MESSAGE_CLASS, messageClass), String8Prop(PR_SUBJECT, subject),
               TimeProp(PR_CREATION_TIME, Utc(2003, 6, 5, 8, 0)),
               String8Prop(PR_BODY, "First line\r\n.dot line\r\n..two dots\r\nlast"),
               LongProp(PR_IMPORTANCE, 2), LongProp(PR_MESSAGE_FLAGS, MSGFLAG_UNSENT),
               LongProp(PR_ICON_INDEX, 0x200)});
}

void Appointment(IMessage* item, bool recurring) {
    Common(item, "IPM.Appointment", recurring ? "Weekly" : "Dentist");
    Set(item,
        {TimeProp(Named(item, PSETID_Appointment, 0x820D, PT_SYSTIME), Utc(2003, 6, 5, 7, 30)),
         TimeProp(Named(item, PSETID_Appointment, 0x820E, PT_SYSTIME), Utc(2003, 6, 5, 8, 30)),
         LongProp(Named(item, PSETID_Appointment, 0x8213, PT_LONG), 60),
         BoolProp(Named(item, PSETID_Appointment, 0x8223, PT_BOOLEAN), recurring),
         String8Prop(Named(item, PSETID_Appointment, 0x8208, PT_STRING8), "Room 4")});
}

const Item kItems[] = {
    {"Contact",
     [](IMessage* item) {
         Common(item, "IPM.Contact", "Ann Example");
         Set(item, {String8Prop(Named(item, PSETID_Address, 0x8083, PT_STRING8), "ann@example.org"),
                    String8Prop(PROP_TAG(PT_STRING8, 0x3A06), "Ann"),
                    UnicodeProp(PROP_TAG(PT_UNICODE, 0x3A11), u"Ex\u00e4mple \u20ac\u4e2d")});
     }},
    {"Appointment", [](IMessage* item) { Appointment(item, false); },
     "X-StartDateTime: 2003-06-05 09:30:00\r\nX-IsRecurring: No\r\n"},
    {"RecurringAppointment", [](IMessage* item) { Appointment(item, true); },
     "X-StartDateTime: 2003-06-05 09:30:00\r\nX-IsRecurring: Yes\r\n"},
    {"Task",
     [](IMessage* item) {
         Common(item, "IPM.Task", "Report");
         Set(item, {DoubleProp(Named(item, PSETID_Task, 0x8102, PT_DOUBLE), 0.25),
                    TimeProp(Named(item, PSETID_Task, 0x8105, PT_SYSTIME), Utc(2003, 7, 1, 0, 0)),
                    LongProp(Named(item, PSETID_Task, 0x8101, PT_LONG), 1)});
     }},
    {"Note",
     [](IMessage* item) {
         Common(item, "IPM.StickyNote", "Remember");
         Set(item, {LongProp(Named(item, PSETID_Note, 0x8B00, PT_LONG), 3)});
     }},
    {"Mail",
     [](IMessage* item) {
         Common(item, "IPM.Note", "Minutes");
         Set(item, {String8Prop(PR_SENDER_NAME, "Bob Sender"),
                    String8Prop(PR_SENDER_EMAIL_ADDRESS, "bob@example.org")});
         RowSet rows;
         const std::pair<const char*, ULONG> people[] = {
             {"to1", MAPI_TO}, {"to2", MAPI_TO}, {"cc1", MAPI_CC}, {"bcc1", MAPI_BCC}};
         for (const auto& [who, type] : people) {
             rows.push_back({String8Prop(PR_DISPLAY_NAME, std::string("Name ") + who),
                             String8Prop(PR_EMAIL_ADDRESS, std::string(who) + "@example.org"),
                             LongProp(PR_RECIPIENT_TYPE, static_cast<std::int32_t>(type))});
         }
         ASSERT_EQ(item->ModifyRecipients(MODRECIP_ADD, rows), S_OK);
         AddFileAttachment(item, "all-bytes.bin", AllBytes(70'000));
         AddFileAttachment(item, "empty.txt", {});
         ULONG number = 0;
         com::Ptr<IAttach> attach;
         ASSERT_EQ(item->CreateAttach(nullptr, 0, number, attach), S_OK);
         Set(attach.get(), {LongProp(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG),
                            String8Prop(PR_DISPLAY_NAME, "Forwarded")});
         com::Ptr<com::IUnknown> object;
         ASSERT_EQ(attach->OpenProperty(PR_ATTACH_DATA_OBJ, IID_IMessage, 0,
                                        MAPI_CREATE | MAPI_MODIFY, object),
                   S_OK);
         auto embedded = object.As<IMessage>();
         Set(embedded.get(),
             {String8Prop(PR_MESSAGE_CLASS, "IPM.Note"), String8Prop(PR_SUBJECT, "Forwarded"),
              String8Prop(PR_BODY, "inner body")});
         AddFileAttachment(embedded.get(), "inner.bin", AllBytes(300));
         ASSERT_EQ(embedded->SaveChanges(0), S_OK);
         ASSERT_EQ(attach->SaveChanges(0), S_OK);
     }},
};

class RoundTrip : public ConvertTest, public ::testing::WithParamInterface<Item> {};

TEST_P(RoundTrip, ComesBackWithItsClassPropertiesAndAttachments) {
    ScratchStore& source = NewStore("source");
    ScratchStore& target = NewStore("target");
    target.ShiftNamedIds(5);  // named properties get other identifiers in the other store

    com::Ptr<IMessage> original = source.NewMessage();
    GetParam().fill(original.get());
    if (HasFatalFailure()) return;
    ASSERT_EQ(original->SaveChanges(KEEP_OPEN_READWRITE), S_OK);

    std::string text;
    {
        mime::TIdMessage msg;
        TMsgImport out;
        ASSERT_TRUE(out.ItemToMessage(original.get(), msg).ok());
        ASSERT_TRUE(out.MessageToText(msg, text).ok());
    }
    EXPECT_EQ(TempFiles(), std::vector<std::string>{});
    const std::size_t library = text.find("X-Library: Corvane Groupware 1.0\r\n");
    ASSERT_NE(library, std::string::npos);
    const std::size_t afterLibrary = library + 34;
    EXPECT_EQ(text.substr(afterLibrary, text.find("\r\n\r\n") + 2 - afterLibrary),
              GetParam().calendarHeaders);

    com::Ptr<IMessage> copy = target.NewMessage();
    Set(copy.get(), {LongProp(PR_MESSAGE_FLAGS, MSGFLAG_READ)});
    {
        mime::TIdMessage msg;
        TMsgImport in;
        ASSERT_TRUE(in.TextToMessage(text, msg).ok());
        const TImportResult result = in.MessageToItem(msg, copy.get(), false);
        ASSERT_TRUE(result.ok()) << result.Error;
        EXPECT_EQ(result.Code, TImportCode::Converted);
        EXPECT_EQ(TempFiles(), std::vector<std::string>{});
    }
    ASSERT_EQ(copy->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    copy = target.Reopen(copy.get());
    ASSERT_TRUE(copy);

    const std::set<std::string> want = OwnPropLines(original.get());
    const std::set<std::string> got = OwnPropLines(copy.get());
    ASSERT_GE(want.size(), 8u);
    for (const std::string& line : want)
        EXPECT_TRUE(got.count(line)) << "lost or changed: " << line;
    // The read state is the caller's; the icon stays Outlook's own business.
    // (The attachment bit is the store's.)
    const PropValue flagsValue = Prop(copy.get(), PR_MESSAGE_FLAGS);
    const auto* flags = flagsValue.As<std::int32_t>();
    ASSERT_TRUE(flags);
    EXPECT_EQ(*flags & ~static_cast<std::int32_t>(MSGFLAG_HASATTACH), MSGFLAG_READ);
    EXPECT_TRUE(Prop(copy.get(), PR_ICON_INDEX).IsError());
    EXPECT_EQ(DescribeAttachments(copy.get()), DescribeAttachments(original.get()));
}

INSTANTIATE_TEST_SUITE_P(Items, RoundTrip, ::testing::ValuesIn(kItems),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConvertTest, MailRecipientsComeBackFromToAndCcOnly) {
    ScratchStore& source = NewStore("source");
    ScratchStore& target = NewStore("target");
    com::Ptr<IMessage> original = source.NewMessage();
    kItems[5].fill(original.get());
    ASSERT_EQ(original->SaveChanges(KEEP_OPEN_READWRITE), S_OK);

    std::string text;
    mime::TIdMessage msg;
    TMsgImport convert;
    ASSERT_TRUE(convert.ItemToMessage(original.get(), msg).ok());
    ASSERT_EQ(msg.BccList, (mime::EmailAddressList{{"Name bcc1", "bcc1@example.org"}}));
    ASSERT_TRUE(convert.MessageToText(msg, text).ok());
    EXPECT_EQ(text.find("bcc1"), std::string::npos);

    com::Ptr<IMessage> copy = target.NewMessage();
    ASSERT_TRUE(convert.TextToMessage(text, msg).ok());
    ASSERT_TRUE(convert.MessageToItem(msg, copy.get(), true).ok());
    EXPECT_EQ(
        RecipientLines(copy.get()),
        (std::vector<std::string>{"2:Name cc1 <cc1@example.org>", "1:Name to1 <to1@example.org>",
                                  "1:Name to2 <to2@example.org>"}));
}

}  // namespace
}  // namespace fernlink::test
