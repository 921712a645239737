// What the provider keeps itself (message flags, message size) and the flag bits it refuses: the
// plug-in must meet these here as it would on a real personal-folders store.

#include <algorithm>
#include <functional>

#include "platform/mapi/iattach.h"
#include "tests/platform/mapi/pst/store_fixture.h"

namespace mapi::pst::test {
namespace {

// Each test gets a new "Inbox" folder under the root, and all its messages go there.
class ProviderRulesTest : public StoreTest {
public:
    // The base SetUp must run first, since creating the folder needs store_.
    void SetUp() override {
        StoreTest::SetUp();
        folder_ = MakeFolder(Root().get(), "Inbox");
        ASSERT_TRUE(folder_);
    }

    // Reads PR_MESSAGE_FLAGS as a 32-bit value; if it is missing or of another type, a failure is
    // recorded and -1 is returned, so the caller's comparison fails too.
    static std::int32_t Flags(IMAPIProp* object) {
        PropValue value = Prop(object, PR_MESSAGE_FLAGS);
        const auto* flags = value.As<std::int32_t>();
        EXPECT_TRUE(flags) << "no PR_MESSAGE_FLAGS";
        return flags ? *flags : -1;
    }

    // Same pattern as Flags, for PR_MESSAGE_SIZE.
    static std::int32_t Size(IMAPIProp* object) {
        PropValue value = Prop(object, PR_MESSAGE_SIZE);
        const auto* size = value.As<std::int32_t>();
        EXPECT_TRUE(size) << "no PR_MESSAGE_SIZE";
        return size ? *size : -1;
    }

    // The one row of the folder's (associated) contents table.
    Row TableRow(bool associated, const PropTagArray& columns) {
        // Callers must leave exactly one message in the chosen table; otherwise a failure is
        // recorded and an empty Row comes back.
        com::Ptr<IMAPITable> table;
        EXPECT_EQ(folder_->GetContentsTable(associated ? MAPI_ASSOCIATED : 0, table), S_OK);
        RowSet rows = Rows(table.get(), columns);
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? Row{} : rows[0];
    }

    // Adds a by-value attachment holding 3000 bytes and saves it into the message; the message
    // itself is not saved here.
    static void AddAttachment(IMessage* message) {
        ULONG num = 0;
        com::Ptr<IAttach> attach;
        ASSERT_EQ(message->CreateAttach(nullptr, 0, num, attach), S_OK);
        ASSERT_EQ(attach->SetProps({LongProp(PR_ATTACH_METHOD, ATTACH_BY_VALUE),
                                    BinaryProp(PR_ATTACH_DATA_BIN, Binary(3000, 7))},
                                   nullptr),
                  S_OK);
        ASSERT_EQ(attach->SaveChanges(0), S_OK);
    }

    com::Ptr<IMAPIFolder> folder_;
};

// Checks the flags on the open message before and after its first save, on a copy reopened by
// entry id, and in the contents table, for three kinds of new message.
TEST_F(ProviderRulesTest, MessageFlagsStartReadAndUnsentAndCarryTheProvidersBits) {
    struct Case {
        const char* what;
        ULONG create_flags;
        bool attach;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"ordinary", 0, false, MSGFLAG_READ | MSGFLAG_UNSENT},
        {"associated", MAPI_ASSOCIATED, false, MSGFLAG_READ | MSGFLAG_UNSENT | MSGFLAG_ASSOCIATED},
        {"with an attachment", 0, true, MSGFLAG_READ | MSGFLAG_UNSENT | MSGFLAG_HASATTACH},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the folder, associated contents included, before each case leaves only the one
        // message TableRow expects.
        ASSERT_EQ(folder_->EmptyFolder(DEL_ASSOCIATED), S_OK);
        com::Ptr<IMessage> message;
        ASSERT_EQ(folder_->CreateMessage(nullptr, c.create_flags, message), S_OK);
        if (c.attach) AddAttachment(message.get());
        EXPECT_EQ(Flags(message.get()), c.expected);
        ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
        EXPECT_EQ(Flags(message.get()), c.expected);
        auto reopened = Open<IMessage>(store_.get(), EntryId(message.get()));
        ASSERT_TRUE(reopened);
        EXPECT_EQ(Flags(reopened.get()), c.expected);
        // create_flags is nonzero only in the associated case, so that case reads the associated
        // contents table.
        EXPECT_EQ(TableRow(c.create_flags != 0, {PR_MESSAGE_FLAGS}).at(0),
                  LongProp(PR_MESSAGE_FLAGS, c.expected));
    }
}

TEST_F(ProviderRulesTest, CallersSetFlagsBeforeTheFirstSaveAndOnlyTheReadFlagAfterIt) {
    com::Ptr<IMessage> message;
    ASSERT_EQ(folder_->CreateMessage(nullptr, 0, message), S_OK);
    // The provider's own bits cannot be set or cleared by a caller.
    ASSERT_EQ(HrSetOneProp(message.get(),
                           LongProp(PR_MESSAGE_FLAGS, MSGFLAG_FROMME | MSGFLAG_ASSOCIATED)),
              S_OK);
    // MSGFLAG_ASSOCIATED is dropped, and the READ and UNSENT bits set at creation are gone,
    // because before the first save the caller's value replaces them.
    EXPECT_EQ(Flags(message.get()), MSGFLAG_FROMME);
    ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);

    // After the first save only MSGFLAG_READ follows the caller: UNSENT and HASATTACH are ignored
    // and FROMME stays, so asking for READ|UNSENT|HASATTACH gives FROMME|READ.
    struct Case {
        std::int32_t asked;
        std::int32_t expected;
    };
    const Case cases[] = {
        {MSGFLAG_READ, MSGFLAG_FROMME | MSGFLAG_READ},
        {MSGFLAG_UNSENT, MSGFLAG_FROMME},
        {MSGFLAG_READ | MSGFLAG_UNSENT | MSGFLAG_HASATTACH, MSGFLAG_FROMME | MSGFLAG_READ},
        {0, MSGFLAG_FROMME},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        ASSERT_EQ(HrSetOneProp(message.get(), LongProp(PR_MESSAGE_FLAGS, c.asked)), S_OK);
        ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
        EXPECT_EQ(Flags(message.get()), c.expected);
        EXPECT_EQ(TableRow(false, {PR_MESSAGE_FLAGS}).at(0),
                  LongProp(PR_MESSAGE_FLAGS, c.expected));
    }
}

TEST_F(ProviderRulesTest, MessageSizeIsComputedFromWhatTheMessageHolds) {
    auto message = MakeMessage(folder_.get(), {String8Prop(PR_SUBJECT, "small")});
    const std::int32_t small = Size(message.get());
    EXPECT_GT(small, 0);
    EXPECT_EQ(TableRow(false, {PR_MESSAGE_SIZE}).at(0), LongProp(PR_MESSAGE_SIZE, small));

    ASSERT_EQ(HrSetOneProp(message.get(), String8Prop(PR_BODY, std::string(5000, 'x'))), S_OK);
    const std::int32_t with_body = Size(message.get());
    // GE, not EQ: only a lower bound is fixed, since the size also counts other data the message
    // holds.
    EXPECT_GE(with_body, small + 5000);
    AddAttachment(message.get());
    // Read before the message is saved, so the size already counts the attachment added to the
    // open message.
    EXPECT_GE(Size(message.get()), with_body + 3000);
    ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    EXPECT_EQ(TableRow(false, {PR_MESSAGE_SIZE}).at(0),
              LongProp(PR_MESSAGE_SIZE, Size(message.get())));

    PropProblems problems;
    // The call succeeds while the refused value shows up in problems with MAPI_E_COMPUTED.
    ASSERT_EQ(message->SetProps({LongProp(PR_MESSAGE_SIZE, 1)}, &problems), S_OK);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].scode, MAPI_E_COMPUTED);
    PropTagArray listed;
    ASSERT_EQ(message->GetPropList(0, listed), S_OK);
    // Each computed property must be listed exactly once.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), PR_MESSAGE_SIZE), 1);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), PR_MESSAGE_FLAGS), 1);
}

TEST_F(ProviderRulesTest, UnknownFlagBitsAreRefusedAndChangeNothing) {
    auto child = MakeFolder(folder_.get(), "Child");
    ASSERT_TRUE(child);
    const Binary child_id = EntryId(child.get());
    auto message = MakeMessage(folder_.get(), {String8Prop(PR_SUBJECT, "kept")});
    const Binary message_id = EntryId(message.get());
    // An unsaved change: the refused SaveChanges below must not store it, which the check for
    // "kept" later confirms.
    ASSERT_EQ(HrSetOneProp(message.get(), String8Prop(PR_SUBJECT, "unsaved")), S_OK);
    com::Ptr<IMAPITable> table;
    ASSERT_EQ(folder_->GetContentsTable(0, table), S_OK);
    RowSet rows;
    ULONG count = 0;
    PropTagArray columns;

    struct Case {
        const char* what;
        std::function<HRESULT()> call;
    };
    // Each call carries a bit its method does not accept and must fail with MAPI_E_UNKNOWN_FLAGS.
    const Case cases[] = {
        // Bit 1 means nothing to DeleteFolder (DEL_FOLDERS is 4, DEL_MESSAGES 8).
        {"DeleteFolder", [&] { return folder_->DeleteFolder(child_id, DEL_FOLDERS | 1); }},
        {"CopyMessages",
         [&] { return folder_->CopyMessages({message_id}, nullptr, child.get(), 0x100); }},
        {"message SaveChanges", [&] { return message->SaveChanges(KEEP_OPEN_READWRITE | 0x40); }},
        {"folder SaveChanges", [&] { return folder_->SaveChanges(0x40); }},
        {"store SaveChanges", [&] { return store_->SaveChanges(0x40); }},
        {"GetContentsTable", [&] { return folder_->GetContentsTable(CONVENIENT_DEPTH, table); }},
        {"GetHierarchyTable", [&] { return folder_->GetHierarchyTable(MAPI_ASSOCIATED, table); }},
        {"GetAttachmentTable", [&] { return message->GetAttachmentTable(MAPI_MODIFY, table); }},
        {"GetRecipientTable", [&] { return message->GetRecipientTable(MAPI_MODIFY, table); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), MAPI_E_UNKNOWN_FLAGS);
    }
    // None of the refused calls had an effect: the child folder is still there, the saved subject
    // is unchanged and the folder still lists one message.
    EXPECT_TRUE(Open<IMAPIFolder>(store_.get(), child_id));
    auto stored = Open<IMessage>(store_.get(), message_id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(Prop(stored.get(), PR_SUBJECT), String8Prop(PR_SUBJECT, "kept"));
    // Reopened with valid flags, so the table cases below work on a usable table.
    ASSERT_EQ(folder_->GetContentsTable(0, table), S_OK);
    EXPECT_EQ(Rows(table.get(), {PR_ENTRYID}).size(), 1u);

    // A table's own calls.
    const Case table_cases[] = {
        {"SetColumns", [&] { return table->SetColumns({PR_ENTRYID}, 0x10); }},
        {"QueryColumns", [&] { return table->QueryColumns(0x10, columns); }},
        {"Restrict", [&] { return table->Restrict(nullptr, 0x10); }},
        {"SortTable", [&] { return table->SortTable({}, 0x10); }},
        {"GetRowCount", [&] { return table->GetRowCount(1, count); }},
        {"QueryRows", [&] { return table->QueryRows(1, 0x10, rows); }},
    };
    for (const auto& c : table_cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), MAPI_E_UNKNOWN_FLAGS);
    }
    // And the documented ones still work.
    EXPECT_EQ(table->SetColumns({PR_ENTRYID}, TBL_BATCH), S_OK);
    // Seek back to the start, since the Rows call above read through the table; TBL_NOADVANCE
    // reads the row without moving.
    ASSERT_EQ(table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr), S_OK);
    EXPECT_EQ(table->QueryRows(1, TBL_NOADVANCE, rows), S_OK);
    EXPECT_EQ(rows.size(), 1u);
    // Hard-deleting the child with its contents shows that valid DeleteFolder flags are still
    // accepted.
    EXPECT_EQ(folder_->DeleteFolder(child_id, DEL_FOLDERS | DEL_MESSAGES | DELETE_HARD_DELETE),
              S_OK);
}

}  // namespace
}  // namespace mapi::pst::test
