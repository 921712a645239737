// Messages are transacted: changes to them, their recipients and attachments (and messages
// embedded in those) reach the store only through SaveChanges.

#include "platform/mapi/iattach.h"
#include "tests/platform/mapi/pst/store_fixture.h"

namespace mapi::pst::test {
namespace {

// Each test works in a fresh "Inbox" folder under the root.
class MessageTest : public StoreTest {
public:
    void SetUp() override {
        StoreTest::SetUp();
        folder_ = MakeFolder(Root().get(), "Inbox");
        ASSERT_TRUE(folder_);
    }

    // Counts messages through the folder's contents table, which shows only saved messages.
    std::size_t ContentsCount() {
        com::Ptr<IMAPITable> table;
        EXPECT_EQ(folder_->GetContentsTable(0, table), S_OK);
        return Rows(table.get(), {PR_ENTRYID}).size();
    }

    // The attachment `num` of `message`, opened for writing.
    static com::Ptr<IAttach> OpenAttachment(IMessage* message, ULONG num) {
        com::Ptr<IAttach> attach;
        EXPECT_EQ(message->OpenAttach(num, nullptr, MAPI_BEST_ACCESS, attach), S_OK);
        return attach;
    }

    // Opens the attachment's embedded message. Any failing HRESULT gives an empty pointer, so
    // tests compare with nullptr to mean "not there".
    static com::Ptr<IMessage> Embedded(IAttach* attach, ULONG flags) {
        com::Ptr<com::IUnknown> object;
        // The flags decide whether a missing embedded message is created: 0 only opens one, while
        // MAPI_CREATE | MAPI_MODIFY creates it.
        if (com::Failed(attach->OpenProperty(PR_ATTACH_DATA_OBJ, IID_IMessage, 0, flags, object))) {
            return {};
        }
        return object.As<IMessage>();
    }

    com::Ptr<IMAPIFolder> folder_;
};

TEST_F(MessageTest, ANewMessageExistsWithItsEntryIdOnlyAfterItsFirstSave) {
    com::Ptr<IMessage> message;
    ASSERT_EQ(folder_->CreateMessage(nullptr, 0, message), S_OK);
    ASSERT_EQ(HrSetOneProp(message.get(), String8Prop(PR_SUBJECT, "new")), S_OK);
    // Before its first save the message has no entry ID, and the folder lists nothing.
    EXPECT_EQ(Prop(message.get(), PR_ENTRYID), ErrorValue(PR_ENTRYID, MAPI_E_NOT_FOUND));
    EXPECT_EQ(ContentsCount(), 0u);

    ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    Binary id = EntryId(message.get());
    // The entry ID of a saved message is 24 bytes long.
    EXPECT_EQ(id.size(), 24u);
    EXPECT_EQ(ContentsCount(), 1u);
    EXPECT_EQ(Prop(message.get(), PR_PARENT_ENTRYID),
              BinaryProp(PR_PARENT_ENTRYID, EntryId(folder_.get())));

    // A fresh open by that ID sees the saved subject and reports the same PR_ENTRYID.
    auto reopened = Open<IMessage>(store_.get(), id);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(Prop(reopened.get(), PR_SUBJECT), String8Prop(PR_SUBJECT, "new"));
    EXPECT_EQ(Prop(reopened.get(), PR_ENTRYID), BinaryProp(PR_ENTRYID, id));
}

TEST_F(MessageTest, ChangesAreInvisibleUntilSavedAndLostWithoutSave) {
    auto message = MakeMessage(folder_.get(), {String8Prop(PR_SUBJECT, "first")});
    Binary id = EntryId(message.get());

    ASSERT_EQ(HrSetOneProp(message.get(), String8Prop(PR_SUBJECT, "second")), S_OK);
    // A property change and a recipient change are both pending on the open object.
    ASSERT_EQ(message->ModifyRecipients(MODRECIP_ADD, {{String8Prop(PR_DISPLAY_NAME, "Ann")}}),
              S_OK);
    // A second open and the contents table both still see the stored "first".
    auto other = Open<IMessage>(store_.get(), id);
    EXPECT_EQ(Prop(other.get(), PR_SUBJECT), String8Prop(PR_SUBJECT, "first"));
    com::Ptr<IMAPITable> table;
    ASSERT_EQ(folder_->GetContentsTable(0, table), S_OK);
    EXPECT_EQ(Rows(table.get(), {PR_SUBJECT})[0][0], String8Prop(PR_SUBJECT, "first"));

    message.reset();  // released without SaveChanges
    auto again = Open<IMessage>(store_.get(), id);
    EXPECT_EQ(Prop(again.get(), PR_SUBJECT), String8Prop(PR_SUBJECT, "first"));
    // The recipient added before the release is gone as well.
    ASSERT_EQ(again->GetRecipientTable(0, table), S_OK);
    EXPECT_TRUE(Rows(table.get(), {PR_ROWID}).empty());

    // An unsaved new message leaves nothing behind either.
    com::Ptr<IMessage> draft;
    ASSERT_EQ(folder_->CreateMessage(nullptr, 0, draft), S_OK);
    ASSERT_EQ(HrSetOneProp(draft.get(), String8Prop(PR_SUBJECT, "draft")), S_OK);
    draft.reset();
    // Only the message saved at the start of the test is counted.
    EXPECT_EQ(ContentsCount(), 1u);
}

TEST_F(MessageTest, EverySaveMovesTheModificationTimeForward) {
    auto message = MakeMessage(folder_.get(), {});
    auto first = *Prop(message.get(), PR_CREATION_TIME).As<FILETIME>();
    FILETIME previous = *Prop(message.get(), PR_LAST_MODIFICATION_TIME).As<FILETIME>();
    // Saves quicker than the clock's resolution still get distinct, rising times.
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
        FILETIME now = *Prop(message.get(), PR_LAST_MODIFICATION_TIME).As<FILETIME>();
        // Each time is compared with the previous save's time, so an equal time fails as well.
        ASSERT_GT(now, previous) << "save " << i;
        previous = now;
    }
    // Saving never changes the creation time.
    EXPECT_EQ(*Prop(message.get(), PR_CREATION_TIME).As<FILETIME>(), first);

    // A time the caller sets is replaced by the save; a creation time the caller sets is kept.
    FILETIME past = FILETIME::FromTicks(125000000000000000ull);
    com::Ptr<IMessage> imported;
    ASSERT_EQ(folder_->CreateMessage(nullptr, 0, imported), S_OK);
    ASSERT_EQ(
        imported->SetProps(
            {TimeProp(PR_CREATION_TIME, past), TimeProp(PR_LAST_MODIFICATION_TIME, past)}, nullptr),
        S_OK);
    ASSERT_EQ(imported->SaveChanges(KEEP_OPEN_READONLY), S_OK);
    EXPECT_EQ(Prop(imported.get(), PR_CREATION_TIME), TimeProp(PR_CREATION_TIME, past));
    // The caller's modification time is replaced at save by a later one.
    EXPECT_GT(*Prop(imported.get(), PR_LAST_MODIFICATION_TIME).As<FILETIME>(), past);

    // The time in the contents table is the saved one.
    com::Ptr<IMAPITable> table;
    ASSERT_EQ(folder_->GetContentsTable(0, table), S_OK);
    auto rows = Rows(table.get(), {PR_ENTRYID, PR_LAST_MODIFICATION_TIME});
    ASSERT_EQ(rows.size(), 2u);
    // Row 0 is the first message, whose time must equal the last of its 50 saves.
    EXPECT_EQ(rows[0][1], TimeProp(PR_LAST_MODIFICATION_TIME, previous));
}

TEST_F(MessageTest, SaveFlagsDecideWhetherTheMessageStaysWritable) {
    auto message = MakeMessage(folder_.get(), {});
    // After KEEP_OPEN_READONLY, further changes and saves are refused, but the entry ID can still
    // be read.
    ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READONLY), S_OK);
    EXPECT_EQ(HrSetOneProp(message.get(), String8Prop(PR_SUBJECT, "x")), MAPI_E_NO_ACCESS);
    EXPECT_EQ(message->SaveChanges(0), MAPI_E_NO_ACCESS);
    EXPECT_FALSE(EntryId(message.get()).empty());

    auto other = MakeMessage(folder_.get(), {});
    // SaveChanges with no flags also leaves the message without write access.
    ASSERT_EQ(other->SaveChanges(0), S_OK);
    EXPECT_EQ(HrSetOneProp(other.get(), String8Prop(PR_SUBJECT, "x")), MAPI_E_NO_ACCESS);
}

TEST_F(MessageTest, SavingAMessageDeletedMeanwhileFails) {
    auto message = MakeMessage(folder_.get(), {});
    ASSERT_EQ(folder_->DeleteMessages({EntryId(message.get())}, 0), S_OK);
    // SetProps still succeeds because changes stay on the open object; only SaveChanges finds that
    // the message is gone.
    ASSERT_EQ(HrSetOneProp(message.get(), String8Prop(PR_SUBJECT, "late")), S_OK);
    EXPECT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), MAPI_E_OBJECT_DELETED);
    EXPECT_EQ(ContentsCount(), 0u);
}

TEST_F(MessageTest, RecipientsAreAddedChangedAndRemovedByRowId) {
    auto message = MakeMessage(folder_.get(), {});
    RowSet added = {{String8Prop(PR_DISPLAY_NAME, "Ann"), LongProp(PR_RECIPIENT_TYPE, MAPI_TO)},
                    {String8Prop(PR_DISPLAY_NAME, "Bob"), LongProp(PR_RECIPIENT_TYPE, MAPI_CC)},
                    {String8Prop(PR_DISPLAY_NAME, "Cy"), LongProp(PR_RECIPIENT_TYPE, MAPI_BCC)}};
    ASSERT_EQ(message->ModifyRecipients(MODRECIP_ADD, added), S_OK);

    com::Ptr<IMAPITable> table;
    ASSERT_EQ(message->GetRecipientTable(0, table), S_OK);
    auto rows = Rows(table.get(), {PR_ROWID, PR_DISPLAY_NAME});
    ASSERT_EQ(rows.size(), 3u);
    // PR_ROWID identifies a recipient for later MODRECIP_REMOVE and MODRECIP_MODIFY calls. The
    // rows come back in the order they were added.
    PropValue ann_row = rows[0][0];
    PropValue cy_row = rows[2][0];
    EXPECT_NE(ann_row, rows[1][0]);

    ASSERT_EQ(message->ModifyRecipients(MODRECIP_REMOVE, {{cy_row}}), S_OK);
    // The modify row carries no PR_RECIPIENT_TYPE, and after the save Anna's type reads
    // MAPI_E_NOT_FOUND, because a modify replaces the whole recipient row.
    ASSERT_EQ(message->ModifyRecipients(MODRECIP_MODIFY,
                                        {{ann_row, String8Prop(PR_DISPLAY_NAME, "Anna")}}),
              S_OK);
    // Cy's row ID no longer exists after the removal. A remove row without PR_ROWID, or two
    // operation flags together, is an invalid parameter.
    EXPECT_EQ(message->ModifyRecipients(MODRECIP_REMOVE, {{cy_row}}), MAPI_E_NOT_FOUND);
    EXPECT_EQ(message->ModifyRecipients(MODRECIP_REMOVE, {{String8Prop(PR_DISPLAY_NAME, "x")}}),
              MAPI_E_INVALID_PARAMETER);
    EXPECT_EQ(message->ModifyRecipients(MODRECIP_ADD | MODRECIP_REMOVE, {}),
              MAPI_E_INVALID_PARAMETER);
    ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);

    auto reopened = Open<IMessage>(store_.get(), EntryId(message.get()));
    ASSERT_EQ(reopened->GetRecipientTable(0, table), S_OK);
    rows = Rows(table.get(), {PR_DISPLAY_NAME, PR_RECIPIENT_TYPE});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (Row{String8Prop(PR_DISPLAY_NAME, "Anna"),
                            ErrorValue(PR_RECIPIENT_TYPE, MAPI_E_NOT_FOUND)}));
    EXPECT_EQ(rows[1],
              (Row{String8Prop(PR_DISPLAY_NAME, "Bob"), LongProp(PR_RECIPIENT_TYPE, MAPI_CC)}));

    // Without a flag the rows replace every recipient; the table sees the new PR_ROWIDs.
    ASSERT_EQ(message->ModifyRecipients(0, {{String8Prop(PR_DISPLAY_NAME, "Dee")}}), S_OK);
    ASSERT_EQ(message->GetRecipientTable(0, table), S_OK);
    rows = Rows(table.get(), {PR_DISPLAY_NAME});
    EXPECT_EQ(rows, (RowSet{{String8Prop(PR_DISPLAY_NAME, "Dee")}}));
}

TEST_F(MessageTest, AttachmentsJoinTheMessageWhenSavedAndTheStoreWithIt) {
    auto message = MakeMessage(folder_.get(), {});
    // num starts at 99 to show that CreateAttach overwrites it; the first attachment gets 0.
    ULONG num = 99;
    com::Ptr<IAttach> attach;
    ASSERT_EQ(message->CreateAttach(nullptr, 0, num, attach), S_OK);
    EXPECT_EQ(num, 0u);
    ASSERT_EQ(attach->SetProps(
                  {LongProp(PR_ATTACH_METHOD, ATTACH_BY_VALUE),
                   String8Prop(PR_ATTACH_FILENAME, "Log.bin"), LongProp(PR_RENDERING_POSITION, -1)},
                  nullptr),
              S_OK);
    com::Ptr<com::IUnknown> unknown;
    // MAPI_CREATE | MAPI_MODIFY opens a writable stream on a property that does not exist yet.
    ASSERT_EQ(attach->OpenProperty(PR_ATTACH_DATA_BIN, com::IID_IStream, 0,
                                   MAPI_CREATE | MAPI_MODIFY, unknown),
              S_OK);
    auto stream = unknown.As<com::IStream>();
    // The bytes are i * 7 cut to one byte: byte 40 holds 280 mod 256 = 24. Chunks written in the
    // wrong place therefore do not compare equal.
    Binary data(100000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(stream->Write(data.data(), static_cast<ULONG>(data.size()), nullptr), S_OK);
    ASSERT_EQ(stream->Commit(0), S_OK);

    com::Ptr<IMAPITable> table;
    ASSERT_EQ(message->GetAttachmentTable(0, table), S_OK);
    EXPECT_TRUE(Rows(table.get(), {PR_ATTACH_NUM}).empty());  // not saved into the message yet
    // Saving the attachment makes it part of the open message. The attachment table and
    // PR_HASATTACH change before the message itself is saved.
    ASSERT_EQ(attach->SaveChanges(0), S_OK);
    ASSERT_EQ(message->GetAttachmentTable(0, table), S_OK);
    EXPECT_EQ(Rows(table.get(), {PR_ATTACH_NUM, PR_ATTACH_FILENAME}),
              (RowSet{{LongProp(PR_ATTACH_NUM, 0), String8Prop(PR_ATTACH_FILENAME, "Log.bin")}}));
    EXPECT_EQ(Prop(message.get(), PR_HASATTACH), BoolProp(PR_HASATTACH, true));

    // Another open of the message sees the attachment only after the message is saved.
    Binary id = EntryId(message.get());
    // before is opened before the message save, so it sees no attachment.
    auto before = Open<IMessage>(store_.get(), id);
    ASSERT_EQ(before->GetAttachmentTable(0, table), S_OK);
    EXPECT_TRUE(Rows(table.get(), {PR_ATTACH_NUM}).empty());
    ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);

    auto after = Open<IMessage>(store_.get(), id);
    ASSERT_EQ(after->GetAttachmentTable(0, table), S_OK);
    ASSERT_EQ(Rows(table.get(), {PR_ATTACH_NUM}).size(), 1u);
    auto reopened = OpenAttachment(after.get(), 0);
    // WholeProp reads back all 100000 bytes, and Stat on a freshly opened stream reports the same
    // size.
    EXPECT_EQ(WholeProp(reopened.get(), PR_ATTACH_DATA_BIN), BinaryProp(PR_ATTACH_DATA_BIN, data));
    ASSERT_EQ(reopened->OpenProperty(PR_ATTACH_DATA_BIN, com::IID_IStream, 0, 0, unknown), S_OK);
    com::STATSTG stat;
    ASSERT_EQ(unknown.As<com::IStream>()->Stat(&stat, 0), S_OK);
    EXPECT_EQ(stat.cbSize, data.size());

    // Deleting it takes effect with the next save; numbers are never given out twice.
    ASSERT_EQ(after->DeleteAttach(0, 0), S_OK);
    EXPECT_EQ(after->DeleteAttach(0, 0), MAPI_E_NOT_FOUND);
    ASSERT_EQ(after->CreateAttach(nullptr, 0, num, attach), S_OK);
    // The new attachment gets number 1 even though 0 was deleted, and 0 no longer opens.
    EXPECT_EQ(num, 1u);
    com::Ptr<IAttach> missing;
    EXPECT_EQ(after->OpenAttach(0, nullptr, 0, missing), MAPI_E_NOT_FOUND);
}

TEST_F(MessageTest, AnEmbeddedMessageIsSavedInsideItsAttachment) {
    auto outer = MakeMessage(folder_.get(), {String8Prop(PR_SUBJECT, "outer")});
    ULONG num = 0;
    com::Ptr<IAttach> attach;
    ASSERT_EQ(outer->CreateAttach(nullptr, 0, num, attach), S_OK);
    ASSERT_EQ(HrSetOneProp(attach.get(), LongProp(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG)), S_OK);
    // With flags 0 the embedded message is only opened, and none exists yet.
    EXPECT_EQ(Embedded(attach.get(), 0), nullptr);  // not there yet

    auto inner = Embedded(attach.get(), MAPI_CREATE | MAPI_MODIFY);
    ASSERT_TRUE(inner);
    ASSERT_EQ(HrSetOneProp(inner.get(), String8Prop(PR_SUBJECT, "inner")), S_OK);
    // Like an unsaved message in a folder, the embedded message has no entry ID.
    EXPECT_EQ(Prop(inner.get(), PR_ENTRYID), ErrorValue(PR_ENTRYID, MAPI_E_NOT_FOUND));
    // The embedded message has an attachment of its own.
    com::Ptr<IAttach> deep;
    ASSERT_EQ(inner->CreateAttach(nullptr, 0, num, deep), S_OK);
    ASSERT_EQ(HrSetOneProp(deep.get(), BinaryProp(PR_ATTACH_DATA_BIN, {1, 2, 3})), S_OK);
    ASSERT_EQ(deep->SaveChanges(0), S_OK);
    // Saves run from the innermost out: deep into inner, inner into attach, attach into outer, and
    // outer into the store.
    ASSERT_EQ(inner->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    ASSERT_EQ(attach->SaveChanges(0), S_OK);
    ASSERT_EQ(outer->SaveChanges(0), S_OK);
    // Releasing the objects shows the data was stored, not merely held by the open objects.
    attach.reset();
    inner.reset();
    deep.reset();

    auto reopened = Open<IMessage>(store_.get(), EntryId(outer.get()));
    auto reopened_attach = OpenAttachment(reopened.get(), 0);
    PropTagArray list;
    ASSERT_EQ(reopened_attach->GetPropList(0, list), S_OK);
    // The saved attachment lists PR_ATTACH_DATA_OBJ among its properties.
    EXPECT_NE(std::find(list.begin(), list.end(), PR_ATTACH_DATA_OBJ), list.end());
    auto reopened_inner = Embedded(reopened_attach.get(), MAPI_MODIFY);
    ASSERT_TRUE(reopened_inner);
    EXPECT_EQ(Prop(reopened_inner.get(), PR_SUBJECT), String8Prop(PR_SUBJECT, "inner"));
    auto reopened_deep = OpenAttachment(reopened_inner.get(), 0);
    EXPECT_EQ(Prop(reopened_deep.get(), PR_ATTACH_DATA_BIN),
              BinaryProp(PR_ATTACH_DATA_BIN, {1, 2, 3}));

    // An embedded message saved without saving its attachment changes nothing stored.
    ASSERT_EQ(HrSetOneProp(reopened_inner.get(), String8Prop(PR_SUBJECT, "changed")), S_OK);
    // inner's save goes into reopened_attach, which is released without its own SaveChanges. The
    // later save of reopened therefore stores nothing new.
    ASSERT_EQ(reopened_inner->SaveChanges(0), S_OK);
    reopened_attach.reset();
    reopened_inner.reset();
    ASSERT_EQ(reopened->SaveChanges(0), S_OK);
    auto last = Open<IMessage>(store_.get(), EntryId(outer.get()));
    EXPECT_EQ(Prop(Embedded(OpenAttachment(last.get(), 0).get(), 0).get(), PR_SUBJECT),
              String8Prop(PR_SUBJECT, "inner"));
}

TEST_F(MessageTest, DataByValueAndAnEmbeddedMessageReplaceEachOther) {
    auto message = MakeMessage(folder_.get(), {});
    ULONG num = 0;
    com::Ptr<IAttach> attach;
    ASSERT_EQ(message->CreateAttach(nullptr, 0, num, attach), S_OK);
    // The attachment starts as data by value, a single byte.
    ASSERT_EQ(HrSetOneProp(attach.get(), BinaryProp(PR_ATTACH_DATA_BIN, {9})), S_OK);
    auto inner = Embedded(attach.get(), MAPI_CREATE | MAPI_MODIFY);
    // Saving the new embedded message replaces the binary data. The binary then reads as
    // NOT_FOUND, while PR_ATTACH_DATA_OBJ reads as an object value.
    ASSERT_EQ(inner->SaveChanges(0), S_OK);
    EXPECT_EQ(Prop(attach.get(), PR_ATTACH_DATA_BIN),
              ErrorValue(PR_ATTACH_DATA_BIN, MAPI_E_NOT_FOUND));
    EXPECT_EQ(Prop(attach.get(), PR_ATTACH_DATA_OBJ),
              (PropValue{PR_ATTACH_DATA_OBJ, ObjectValue{}}));
    // Setting binary data again removes the embedded message, so opening it without MAPI_CREATE
    // fails.
    ASSERT_EQ(HrSetOneProp(attach.get(), BinaryProp(PR_ATTACH_DATA_BIN, {8})), S_OK);
    EXPECT_EQ(Embedded(attach.get(), 0), nullptr);
}

}  // namespace
}  // namespace mapi::pst::test
