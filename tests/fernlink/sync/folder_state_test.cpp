/*
 * Checks how folders are classified, and how per-folder and per-store sync state is kept in hidden
 * associated messages found by class. Also covers the stored encoding of when to sync, and the
 * round trips of the folder sync log and the timed sync list. Each test runs against the
 * SyncStateTest fixture's store, building folders with MakeFolder and listing hidden messages with
 * HiddenClasses. Reopen before reading checks that values survive reopening the store rather than
 * living only in open objects.
 */
#include <gtest/gtest.h>

#include "fernlink/imap/uObjectsSilentProgress.h"
#include "fernlink/sync/uSyncFolderClass.h"
#include "fernlink/sync/uSyncFolderLog.h"
#include "fernlink/sync/uSyncHiddenMessage.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "fernlink/sync/uSyncTimedList.h"
#include "fernlink/sync/uSyncWhen.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "tests/fernlink/sync/sync_state_fixture.h"

namespace fernlink::test {
namespace {

using namespace mapi;

// An empty class, "IPF.Note" or "IPF.IMAP" counts as mail in any letter case; subclasses such as
// "IPF.Note.Sub" and the bare "IPF" do not.
TEST(FolderClassTest, MailFolderClasses) {
    const struct {
        const char* folderClass;
        bool mail;
    } cases[] = {{"", true},          {"IPF.Note", true},     {"ipf.note", true},
                 {"IPF.IMAP", true},  {"IPF.Contact", false}, {"IPF.Note.Sub", false},
                 {"IPF.Task", false}, {"IPF", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folderClass);
        EXPECT_EQ(IsMailFolderClass(c.folderClass), c.mail);
    }
}

// A folder without a class, or with an empty one, counts as mail. Classes are matched ignoring
// case, and a contacts folder is none of the three kinds.
TEST_F(SyncStateTest, FolderKindsFollowTheContainerClass) {
    const struct {
        const char* name;
        std::optional<std::string> folderClass;
        bool mail, calendar, task;
    } cases[] = {
        {"No class", std::nullopt, true, false, false},
        {"Empty class", "", true, false, false},
        {"Mail", "IPF.Note", true, false, false},
        {"Imap", "ipf.imap", true, false, false},
        {"My Calendar", "ipf.appointment", false, true, false},
        {"My Tasks", "IPF.Task", false, false, true},
        {"My Contacts", "IPF.Contact", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto folder = MakeFolder(c.name, c.folderClass);
        ASSERT_TRUE(folder);
        EXPECT_EQ(IsMailFolder(folder.get()), c.mail);
        EXPECT_EQ(IsCalendarFolder(folder.get()), c.calendar);
        EXPECT_EQ(IsTaskFolder(folder.get()), c.task);
    }
}

// A progress sink that counts CreateMessage calls and keeps the last flags, then creates the
// message in the folder itself.
class RecordingSink : public TSilentProgress {
public:
    HRESULT CreateMessage(IMAPIFolder* folder, ULONG flags, com::Ptr<IMessage>& message) override {
        ++calls;
        lastFlags = flags;
        return folder->CreateMessage(nullptr, flags, message);
    }
    int calls = 0;
    ULONG lastFlags = 0;
};

// The first lookup creates the log as an associated message through the sink. Later lookups find
// that same message without calling the sink again, and a null sink still lets the options message
// be created.
TEST_F(SyncStateTest, HiddenMessageIsCreatedOnceThroughTheSinkAndThenFound) {
    auto folder = MakeFolder("Contacts B", "IPF.Contact");
    RecordingSink sink;
    auto first = GetSyncLogMessage(folder.get(), &sink);
    ASSERT_TRUE(first);
    EXPECT_EQ(sink.calls, 1);
    EXPECT_EQ(sink.lastFlags, MAPI_ASSOCIATED);
    first.reset();

    auto again = GetSyncLogMessage(folder.get(), &sink);
    ASSERT_TRUE(again);
    EXPECT_EQ(sink.calls, 1);
    auto options = GetFolderOptionsMessage(folder.get(), nullptr);
    ASSERT_TRUE(options);
    EXPECT_EQ(HiddenClasses(folder.get()),
              (std::vector<std::string>{"IPC.Vesk.SyncLog", "IPC.Vesk.FolderOptions"}));
    EXPECT_EQ(EntryIdOf(again.get()), EntryIdOf(GetSyncLogMessage(folder.get(), nullptr).get()));
}

// An existing hidden message whose class matches the log class ignoring case, or only begins with
// it, is reused, and no second log message appears.
TEST_F(SyncStateTest, HiddenMessageOfAnotherCaseOrLongerClassIsReused) {
    for (const char* stored : {"ipc.vesk.synclog", "IPC.Vesk.SyncLog.Old", "IPC.VESK.SYNCLOGX"}) {
        SCOPED_TRACE(stored);
        auto folder = MakeFolder(stored, "IPF.Appointment");
        auto existing = MakeHiddenMessage(folder.get(), stored);
        auto found = GetSyncLogMessage(folder.get(), nullptr);
        ASSERT_TRUE(found);
        EXPECT_EQ(EntryIdOf(found.get()), EntryIdOf(existing.get()));
        EXPECT_EQ(HiddenClasses(folder.get()), std::vector<std::string>{stored});
    }
}

// Mail folders hold no hidden state: every lookup returns null, setting sync flags fails, and the
// sink is never called.
TEST_F(SyncStateTest, MailFoldersGetNoHiddenMessages) {
    auto folder = MakeFolder("Mail", "IPF.Note");
    RecordingSink sink;
    EXPECT_FALSE(GetSyncLogMessage(folder.get(), &sink));
    EXPECT_FALSE(GetFolderOptionsMessage(folder.get(), &sink));
    EXPECT_FALSE(SetFolderSyncFlags(folder.get(), SYNC_ON_LEAVE));
    EXPECT_EQ(sink.calls, 0);
    EXPECT_TRUE(HiddenClasses(folder.get()).empty());
}

// Store-wide messages live in the IPM subtree folder, and a null store yields no message.
TEST_F(SyncStateTest, StoreMessagesLiveInTheIpmSubtree) {
    EXPECT_TRUE(GetFolderSyncLogMessage(store_.get(), nullptr));
    EXPECT_TRUE(GetTimedSyncMessage(store_.get(), nullptr));
    EXPECT_EQ(HiddenClasses(Subtree().get()),
              (std::vector<std::string>{"IPC.Vesk.FolderSyncLog", "IPC.Vesk.TimedFolderSync"}));
    EXPECT_FALSE(GetFolderSyncLogMessage(nullptr, nullptr));
}

// Only 0 and 1 trade places: stored 0 means SYNC_ON_OPEN alone and 1 means no flags. Values such
// as 3, 6 and 7 carry SYNC_ON_OPEN together with the other flags.
TEST(SyncWhenTest, EncodingSwapsZeroAndOne) {
    const struct {
        std::int32_t stored;
        TSyncFlags flags;
    } cases[] = {{0, SYNC_ON_OPEN},
                 {1, 0},
                 {2, SYNC_ON_STARTUP_EXIT},
                 {4, SYNC_ON_LEAVE},
                 {6, SYNC_ON_STARTUP_EXIT | SYNC_ON_LEAVE},
                 {7, SYNC_ON_OPEN | SYNC_ON_STARTUP_EXIT | SYNC_ON_LEAVE},
                 {3, SYNC_ON_OPEN | SYNC_ON_STARTUP_EXIT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(DecodeSyncWhen(c.stored), c.flags);
        EXPECT_EQ(EncodeSyncWhen(c.flags), c.stored);
    }
}

// Each case uses a new contact folder, so the options message is only written when a value is
// given. A missing PR_SYNC_WHEN reads like stored 0, that is SYNC_ON_OPEN.
TEST_F(SyncStateTest, FolderSyncFlagsDecodeWhatIsStored) {
    const struct {
        const char* name;
        std::optional<std::int32_t> stored;  // nullopt: no PR_SYNC_WHEN on the message
        TSyncFlags flags;
    } cases[] = {{"missing", std::nullopt, SYNC_ON_OPEN},
                 {"zero", 0, SYNC_ON_OPEN},
                 {"one", 1, 0},
                 {"six", 6, SYNC_ON_STARTUP_EXIT | SYNC_ON_LEAVE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto folder = MakeFolder(c.name, "IPF.Contact");
        if (c.stored) {
            auto options = GetFolderOptionsMessage(folder.get(), nullptr);
            ASSERT_EQ(HrSetOneProp(options.get(), LongProp(PR_SYNC_WHEN, *c.stored)), S_OK);
            ASSERT_EQ(options->SaveChanges(0), S_OK);
        }
        EXPECT_EQ(GetFolderSyncFlags(folder.get(), store_.get()), c.flags);
    }
}

// After each set, the folder is released, the store reopened and the folder opened again by entry
// id, so the encoded value is read back from storage. For example, SYNC_ON_LEAVE | SYNC_ON_OPEN is
// stored as 5.
TEST_F(SyncStateTest, SetFolderSyncFlagsStoresTheEncodedValue) {
    auto folder = MakeFolder("Calendar B", "IPF.Appointment");
    const std::string id = EntryIdOf(folder.get());
    const struct {
        TSyncFlags flags;
        std::int32_t stored;
    } cases[] = {{SYNC_ON_OPEN, 0}, {0, 1}, {SYNC_ON_LEAVE | SYNC_ON_OPEN, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        ASSERT_TRUE(SetFolderSyncFlags(folder.get(), c.flags));
        folder.reset();
        Reopen();
        folder = OpenFolder(id);
        PropValue value;
        ASSERT_EQ(
            HrGetOneProp(GetFolderOptionsMessage(folder.get(), nullptr).get(), PR_SYNC_WHEN, value),
            S_OK);
        EXPECT_EQ(*value.As<std::int32_t>(), c.stored);
        EXPECT_EQ(GetFolderSyncFlags(folder.get(), store_.get()), c.flags);
    }
}

// The IPM subtree reports SYNC_ON_OPEN without having any hidden message; another mail folder and
// the root report no flags.
TEST_F(SyncStateTest, MailFoldersReportOpenOnlyForTheIpmSubtree) {
    auto subtree = Subtree();
    EXPECT_EQ(GetFolderSyncFlags(subtree.get(), store_.get()), SYNC_ON_OPEN);
    EXPECT_TRUE(HiddenClasses(subtree.get()).empty());
    auto inbox = MakeFolder("Mail B", "IPF.Note");
    EXPECT_EQ(GetFolderSyncFlags(inbox.get(), store_.get()), 0u);
    auto root = OpenFolder("");
    EXPECT_EQ(GetFolderSyncFlags(root.get(), store_.get()), 0u);
}

// An entry id with NUL bytes (a six-byte string) and a non-ASCII name survive the round trip.
// Reading appends to the list it is given rather than replacing it, and writing an empty list
// removes the entry id property.
TEST_F(SyncStateTest, FolderSyncLogRoundTripsAndEmptiesByDeleting) {
    const TFolderEntries list = {{"Contacts", std::string("\x00\x01id-1", 6), ""},
                                 {"Contacts/Family", "id-2", ""},
                                 {"Caf\xE9", "id-3", ""}};
    ASSERT_TRUE(WriteFolderSyncLog(store_.get(), list, nullptr));
    Reopen();
    TFolderEntries read{{"kept", "k", ""}};
    ReadFolderSyncLog(store_.get(), read, nullptr);
    TFolderEntries expected{{"kept", "k", ""}};
    expected.insert(expected.end(), list.begin(), list.end());
    EXPECT_EQ(read, expected);

    ASSERT_TRUE(WriteFolderSyncLog(store_.get(), {}, nullptr));
    Reopen();
    auto message = GetFolderSyncLogMessage(store_.get(), nullptr);
    PropValue value;
    EXPECT_EQ(HrGetOneProp(message.get(), PR_FOLDER_LOG_ENTRYIDS, value), MAPI_E_NOT_FOUND);
    read.clear();
    ReadFolderSyncLog(store_.get(), read, nullptr);
    EXPECT_TRUE(read.empty());
}

// DeleteProps first so each case holds only its own arrays. Arrays of unequal length, or names
// without identifiers, read as an empty list rather than a partial one.
TEST_F(SyncStateTest, FolderSyncLogWithUnpairedArraysReadsAsEmpty) {
    auto message = GetFolderSyncLogMessage(store_.get(), nullptr);
    const struct {
        const char* name;
        PropValues props;
    } cases[] = {
        {"3 identifiers, 2 names",
         {PropValue{PR_FOLDER_LOG_ENTRYIDS, std::vector<Binary>{{1}, {2}, {3}}},
          PropValue{PR_FOLDER_LOG_REMOTE_NAMES, std::vector<std::string>{"a", "b"}}}},
        {"names only", {PropValue{PR_FOLDER_LOG_REMOTE_NAMES, std::vector<std::string>{"a"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(
            message->DeleteProps({PR_FOLDER_LOG_ENTRYIDS, PR_FOLDER_LOG_REMOTE_NAMES}, nullptr),
            S_OK);
        ASSERT_EQ(message->SetProps(c.props, nullptr), S_OK);
        ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
        TFolderEntries read;
        ReadFolderSyncLog(store_.get(), read, nullptr);
        EXPECT_TRUE(read.empty());
    }
}

// After the round trip, a minutes array of one value against two folder ids makes the whole list
// read as empty. Writing an empty list then removes PR_TIMED_SYNC_MINUTES.
TEST_F(SyncStateTest, TimedSyncListRoundTripsAndNeedsPairedArrays) {
    const TTimedSyncRecords list = {{"folder-1", 15}, {"folder-2", 32000}};
    ASSERT_TRUE(WriteTimedSyncList(store_.get(), list, nullptr));
    Reopen();
    EXPECT_EQ(ReadTimedSyncList(store_.get(), nullptr), list);

    auto message = GetTimedSyncMessage(store_.get(), nullptr);
    ASSERT_EQ(
        HrSetOneProp(message.get(), PropValue{PR_TIMED_SYNC_MINUTES, std::vector<std::int32_t>{5}}),
        S_OK);
    ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    EXPECT_TRUE(ReadTimedSyncList(store_.get(), nullptr).empty());

    ASSERT_TRUE(WriteTimedSyncList(store_.get(), {}, nullptr));
    PropValue value;
    EXPECT_EQ(HrGetOneProp(GetTimedSyncMessage(store_.get(), nullptr).get(), PR_TIMED_SYNC_MINUTES,
                           value),
              MAPI_E_NOT_FOUND);
}

}  // namespace
}  // namespace fernlink::test
