// Private items of other users: reduced to a busy block, or withheld, unless the user
// administers the folder.
#include "fernlink/convert/uImport.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/named_prop.h"
#include "platform/mapi/tags.h"
#include "tests/fernlink/convert/convert_test_env.h"

namespace fernlink::test {
namespace {

using namespace mapi;

// Exports a private item from another store to message text, then imports that text into a new
// item, with or without full access.
class PrivateItems : public ConvertTest {
protected:
    // The text of a private item of `messageClass` with body, reminder, recurrence, location,
    // an attachment and a recipient.
    std::string PrivateItemText(const char* messageClass) {
        // The store name includes the class, so each call, including each pass of the full-access
        // loop, gets its own store.
        ScratchStore& store = NewStore(std::string("theirs-") + messageClass);
        com::Ptr<IMessage> item = store.NewMessage();
        IMessage* m = item.get();
        // Sensitivity 2 marks the item private. The named appointment and common properties set
        // here are the ones the busy-block test later checks as kept, reset or dropped.
        Set(m, {String8Prop(PR_MESSAGE_CLASS, messageClass), String8Prop(PR_SUBJECT, "Secret"),
                String8Prop(PR_BODY, "details"), LongProp(PR_SENSITIVITY, 2),
                String8Prop(PR_SENDER_NAME, "Owner"),
                String8Prop(PR_SENDER_EMAIL_ADDRESS, "owner@example.org"),
                TimeProp(Named(m, PSETID_Appointment, 0x820D, PT_SYSTIME), Utc(2003, 6, 5, 7, 30)),
                TimeProp(Named(m, PSETID_Appointment, 0x820E, PT_SYSTIME), Utc(2003, 6, 5, 8, 30)),
                LongProp(Named(m, PSETID_Appointment, 0x8213, PT_LONG), 60),
                BoolProp(Named(m, PSETID_Appointment, 0x8215, PT_BOOLEAN), true),
                BoolProp(Named(m, PSETID_Appointment, 0x8223, PT_BOOLEAN), true),
                BoolProp(Named(m, PSETID_Common, 0x8503, PT_BOOLEAN), true),
                String8Prop(Named(m, PSETID_Appointment, 0x8208, PT_STRING8), "Clinic")});
        // The attachment and the recipient give the import something to drop or keep.
        AddFileAttachment(m, "plan.txt", {'p'});
        EXPECT_EQ(
            m->ModifyRecipients(MODRECIP_ADD, {{String8Prop(PR_DISPLAY_NAME, "Guest"),
                                                String8Prop(PR_EMAIL_ADDRESS, "guest@example.org"),
                                                LongProp(PR_RECIPIENT_TYPE, MAPI_TO)}}),
            S_OK);
        EXPECT_EQ(m->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
        mime::TIdMessage msg;
        TMsgImport convert;
        std::string text;
        // ItemToMessage and then MessageToText produce the text that Import later parses back.
        EXPECT_TRUE(convert.ItemToMessage(m, msg).ok());
        EXPECT_TRUE(convert.MessageToText(msg, text).ok());
        return text;
    }

    // fullAccess goes straight to MessageToItem; false stands for a user who does not administer
    // the folder.
    TImportResult Import(const std::string& text, IMessage* item, bool fullAccess) {
        mime::TIdMessage msg;
        TMsgImport convert;
        EXPECT_TRUE(convert.TextToMessage(text, msg).ok());
        return convert.MessageToItem(msg, item, fullAccess);
    }
};

// A private appointment converts with the code PrivateAppointment. It keeps its class, sender
// name, sensitivity, both times and the value 60. One flag stays true and two are forced false;
// content, sender address, headers, the string property, attachments and recipients are removed.
TEST_F(PrivateItems, AppointmentWithoutFullAccessBecomesABusyBlock) {
    const std::string text = PrivateItemText("IPM.Appointment");
    ScratchStore& mine = NewStore("mine");
    com::Ptr<IMessage> item = mine.NewMessage();
    const TImportResult result = Import(text, item.get(), false);
    ASSERT_TRUE(result.ok()) << result.Error;
    EXPECT_EQ(result.Code, TImportCode::PrivateAppointment);
    ASSERT_EQ(item->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    item = mine.Reopen(item.get());
    IMessage* m = item.get();

    // The subject is replaced by a fixed placeholder.
    EXPECT_EQ(Text(m, PR_SUBJECT), "<private appointment>");
    EXPECT_EQ(Text(m, PR_MESSAGE_CLASS), "IPM.Appointment");
    EXPECT_EQ(Text(m, PR_SENDER_NAME), "Owner");
    EXPECT_EQ(*Prop(m, PR_SENSITIVITY).As<std::int32_t>(), 2);
    EXPECT_EQ(*Prop(m, Named(m, PSETID_Appointment, 0x820D, PT_SYSTIME)).As<FILETIME>(),
              Utc(2003, 6, 5, 7, 30));
    EXPECT_EQ(*Prop(m, Named(m, PSETID_Appointment, 0x820E, PT_SYSTIME)).As<FILETIME>(),
              Utc(2003, 6, 5, 8, 30));
    EXPECT_EQ(*Prop(m, Named(m, PSETID_Appointment, 0x8213, PT_LONG)).As<std::int32_t>(), 60);
    EXPECT_TRUE(*Prop(m, Named(m, PSETID_Appointment, 0x8215, PT_BOOLEAN)).As<bool>());
    // Both flags were set true in the source item, yet they are false here.
    EXPECT_FALSE(*Prop(m, Named(m, PSETID_Appointment, 0x8223, PT_BOOLEAN)).As<bool>());
    EXPECT_FALSE(*Prop(m, Named(m, PSETID_Common, 0x8503, PT_BOOLEAN)).As<bool>());
    // Each listed property must be absent after reopening; the tag is printed in hex on failure.
    for (PropTag gone : {PR_BODY, PR_SENDER_EMAIL_ADDRESS, PR_TRANSPORT_MESSAGE_HEADERS,
                         Named(m, PSETID_Appointment, 0x8208, PT_STRING8)})
        EXPECT_TRUE(Prop(m, gone).IsError()) << std::hex << gone;
    EXPECT_EQ(DescribeAttachments(m), "");
    EXPECT_EQ(RecipientLines(m), std::vector<std::string>{});
}

// A private contact still gives an ok result, but with the code PrivateWithheld. The temp file
// from its attachment must still be removed.
TEST_F(PrivateItems, OtherPrivateItemsWithoutFullAccessAreWithheld) {
    const std::string text = PrivateItemText("IPM.Contact");
    com::Ptr<IMessage> item = NewStore("mine").NewMessage();
    const TImportResult result = Import(text, item.get(), false);
    ASSERT_TRUE(result.ok()) << result.Error;
    EXPECT_EQ(result.Code, TImportCode::PrivateWithheld);
    EXPECT_EQ(TempFiles(), std::vector<std::string>{});
}

// With full access both classes convert as ordinary items with the code Converted. The checks read
// the item directly, without saving or reopening it.
TEST_F(PrivateItems, FullAccessTakesThemWhole) {
    for (const char* messageClass : {"IPM.Appointment", "IPM.Contact"}) {
        SCOPED_TRACE(messageClass);
        const std::string text = PrivateItemText(messageClass);
        com::Ptr<IMessage> item = NewStore(std::string("mine-") + messageClass).NewMessage();
        const TImportResult result = Import(text, item.get(), true);
        ASSERT_TRUE(result.ok()) << result.Error;
        EXPECT_EQ(result.Code, TImportCode::Converted);
        EXPECT_EQ(Text(item.get(), PR_SUBJECT), "Secret");
        EXPECT_EQ(Text(item.get(), PR_BODY), "details");
        EXPECT_EQ(RecipientLines(item.get()),
                  std::vector<std::string>{"1:Guest <guest@example.org>"});
        // The attachment survives, so the description is not empty.
        EXPECT_NE(DescribeAttachments(item.get()), "");
    }
}

}  // namespace
}  // namespace fernlink::test
