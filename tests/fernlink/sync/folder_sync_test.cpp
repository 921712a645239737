// Folder message synchronisation end to end: a headless host with two stores and gwserver on
// 127.0.0.1, alice owning the folders and bob reaching them through her rights.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "fernlink/imap/uObjectsSilentProgress.h"
#include "fernlink/store/uUtilsHex.h"
#include "fernlink/store/uUtilsPaths.h"
#include "fernlink/sync/uSyncMessages.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/win/known_folders.h"
#include "platform/win/message_beep.h"
#include "platform/win/message_box.h"
#include "tests/fernlink/sync/folder_sync_fixture.h"

namespace fernlink::test {
namespace {

using namespace mapi;

// Bob gets these two texts, in this order, when he changes and adds items without the insert
// right. They contain a double space after each first sentence.
constexpr const char* kNoChangePermission =
    "You do not have permission to change items.  Your changes have been moved to Deleted Items.";
constexpr const char* kNoAddPermission =
    "You do not have permission to add items.  Your additions have been moved to Deleted Items.";

// The search restarts one character after each hit, so overlapping matches count. For example,
// "aa" occurs twice in "aaa".
std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

std::string FileText(const std::filesystem::path& file) {
    // A missing file gives an empty string, because the stream then reads nothing.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps what the recovery log held whenever an upload started.
class RecoveryWatch : public TSilentProgress {
public:
    // Each status line that begins with the upload text triggers a snapshot of the recovery log
    // file and, when serverUIDs_ is set, of the server's UIDs. The snapshots show what was on disk
    // and on the server just before the upload step. The test is a prefix match, so counted
    // variants of the line match too.
    void SetStatus(const std::string& text, float fraction) override {
        TSilentProgress::SetStatus(text, fraction);
        if (text.starts_with("Uploading local messages...")) {
            seen.push_back(FileText(RecoveryLogPath()));
            if (serverUIDs_) serverUIDs.push_back(serverUIDs_());
        }
    }
    Strings seen;
    std::vector<UIDs> serverUIDs;
    // Called in the middle of the sync run, so it opens its own connection to read the server
    // state.
    std::function<UIDs()> serverUIDs_;
};

using FolderSync = FolderSyncTest;

// Two items upload and each gets a log entry with an item ID. A second run must leave UIDs, log
// and items unchanged, and bob then receives the same items through the lrswid grant.
TEST_F(FolderSync, ItemsTravelBothWaysAndAResyncChangesNothing) {
    CreateItem("Alice/Contacts", "contact", {{"subject", "Ann"}, {"name", "Ann Smith"}});
    CreateItem("Alice/Contacts", "contact", {{"subject", "Ben"}});
    EXPECT_EQ(SyncAlice("Contacts"), Strings{});
    const UIDs uids = ServerUIDs("Contacts");
    ASSERT_EQ(uids.size(), 2u);
    const TSyncEntries log = LogOf("Alice/Contacts");
    ASSERT_EQ(log.size(), 2u);
    for (const auto& entry : log)
        EXPECT_FALSE(entry.EntryID.empty());

    EXPECT_EQ(SyncAlice("Contacts"), Strings{});
    EXPECT_EQ(ServerUIDs("Contacts"), uids);
    EXPECT_EQ(LogOf("Alice/Contacts"), log);
    EXPECT_EQ(Subjects("Alice/Contacts"), (Strings{"Ann", "Ben"}));

    Grant("Contacts", "bob", "lrswid");
    EXPECT_EQ(SyncBob("Contacts"), Strings{});
    EXPECT_EQ(Subjects("Bob/Contacts"), (Strings{"Ann", "Ben"}));
    // Downloaded contacts arrive marked read, whereas the task in ATaskArrivesUnread does not.
    EXPECT_EQ(LongOfItem("Bob/Contacts", "Ann", PR_MESSAGE_FLAGS) & MSGFLAG_READ, MSGFLAG_READ);
    EXPECT_EQ(SyncBob("Contacts"), Strings{});
    EXPECT_EQ(Subjects("Bob/Contacts"), (Strings{"Ann", "Ben"}));

    const std::string log_text = Log();
    EXPECT_NE(log_text.find("Synchronizing folder Contacts..."), std::string::npos);
    EXPECT_NE(log_text.find("2 messages to upload"), std::string::npos);
    EXPECT_NE(log_text.find("2 messages on IMAP4 server"), std::string::npos);
    EXPECT_NE(log_text.find("Synchronization of folder user/alice/Contacts complete"),
              std::string::npos);
    // A run that completes leaves no recovery log file behind.
    EXPECT_FALSE(std::filesystem::exists(RecoveryLogPath()));
}

TEST_F(FolderSync, ATaskArrivesUnread) {
    CreateItem("Alice/Tasks", "task", {{"subject", "Report"}});
    ASSERT_EQ(SyncAlice("Tasks"), Strings{});
    Grant("Tasks", "bob", "lrswid");
    ASSERT_EQ(SyncBob("Tasks"), Strings{});
    // For a task the read bit must be clear.
    EXPECT_EQ(LongOfItem("Bob/Tasks", "Report", PR_MESSAGE_FLAGS) & MSGFLAG_READ, 0);
}

TEST_F(FolderSync, AChangedItemReplacesItsServerMessage) {
    CreateItem("Alice/Contacts", "contact", {{"subject", "Ann"}});
    ASSERT_EQ(SyncAlice("Contacts"), Strings{});
    const UIDs before = ServerUIDs("Contacts");
    const std::string id = ItemId("Alice/Contacts", "Ann");
    // A change uploads a new message instead of editing the old one, so the single remaining UID
    // must be higher than before.
    ASSERT_TRUE(host_->ChangeItem("Alice/Contacts", "Ann", {{"body", "new phone"}}).ok());

    RecoveryWatch watch;
    // Captures the fixture by reference, so ServerUIDs can be called from inside the running sync.
    watch.serverUIDs_ = [&] { return ServerUIDs("Contacts"); };
    EXPECT_EQ(SyncAlice("Contacts", &watch), Strings{});
    const UIDs after = ServerUIDs("Contacts");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_GT(after[0], before[0]);
    // The old message goes only after the new one is on the server: nothing is flagged, and
    // nothing needs a delete line, while the upload starts.
    ASSERT_EQ(watch.seen.size(), 1u);
    EXPECT_EQ(watch.seen[0].find("Delete EID "), std::string::npos);
    // At the start of the upload the recovery log begins with a "Store " line and has no delete
    // line, and the server still holds only the old UIDs.
    EXPECT_EQ(watch.seen[0].rfind("Store ", 0), 0u);
    EXPECT_EQ(watch.serverUIDs[0], before);
    const TSyncEntries log = LogOf("Alice/Contacts");
    ASSERT_EQ(log.size(), 2u);  // the cleared old pair goes in the next run
    // After the first run the old pair remains with an empty EntryID, and the new pair follows it
    // with the item's ID and the new UID.
    EXPECT_EQ(log[0].EntryID, "");
    EXPECT_EQ(log[1].EntryID, id);
    EXPECT_EQ(log[1].UID, after[0]);
    EXPECT_EQ(SyncAlice("Contacts"), Strings{});
    // The second run drops the cleared pair, leaving just the new one.
    EXPECT_EQ(LogOf("Alice/Contacts").size(), 1u);
    EXPECT_EQ(ServerUIDs("Contacts"), after);
}

TEST_F(FolderSync, DeletionsInOutlookReachTheServerOnlyWithTheDeleteRight) {
    CreateItem("Alice/Contacts", "contact", {{"subject", "Ann"}});
    CreateItem("Alice/Contacts", "contact", {{"subject", "Ben"}});
    CreateItem("Alice/Contacts", "contact", {{"subject", "Cid"}});
    ASSERT_EQ(SyncAlice("Contacts"), Strings{});
    // "lrswi" has no d, so bob may not delete.
    Grant("Contacts", "bob", "lrswi");
    ASSERT_EQ(SyncBob("Contacts"), Strings{});

    // Without the delete right the items come back, and the text comes once.
    ASSERT_TRUE(host_->DeleteItem("Bob/Contacts", "Ann").ok());
    ASSERT_TRUE(host_->DeleteItem("Bob/Contacts", "Ben").ok());
    // Two refused deletions produce the permission text only once.
    EXPECT_EQ(SyncBob("Contacts"), Strings{"You do not have permission to delete items."});
    EXPECT_EQ(Subjects("Bob/Contacts"), (Strings{"Ann", "Ben", "Cid"}));
    EXPECT_EQ(ServerUIDs("Contacts").size(), 3u);

    // With it the messages go; the entries lose their item and go in the run after.
    ASSERT_TRUE(host_->DeleteItem("Alice/Contacts", "Ann").ok());
    // Alice owns the folder, so her deletion removes the server message.
    EXPECT_EQ(SyncAlice("Contacts"), Strings{});
    EXPECT_EQ(ServerUIDs("Contacts").size(), 2u);
    // The deleted item's entry survives this run with no item behind it and is dropped only in the
    // next one, going from 3 entries to 2.
    EXPECT_EQ(LogOf("Alice/Contacts").size(), 3u);
    EXPECT_EQ(SyncAlice("Contacts"), Strings{});
    EXPECT_EQ(LogOf("Alice/Contacts").size(), 2u);
}

TEST_F(FolderSync, AServerDeletionKeepsALocalChangeInDeletedItems) {
    CreateItem("Alice/Contacts", "contact", {{"subject", "Ann"}});
    CreateItem("Alice/Contacts", "contact", {{"subject", "Ben"}});
    ASSERT_EQ(SyncAlice("Contacts"), Strings{});
    // Every message is removed behind the plug-in's back, as if by another client, before the
    // local edit.
    for (std::uint32_t uid : ServerUIDs("Contacts"))
        DeleteOnServer("Contacts", uid);
    ASSERT_TRUE(host_->ChangeItem("Alice/Contacts", "Ben", {{"body", "edited"}}).ok());

    EXPECT_EQ(SyncAlice("Contacts"), Strings{});
    EXPECT_EQ(Subjects("Alice/Contacts"), Strings{});
    EXPECT_EQ(Subjects("Alice/Deleted Items"), Strings{"Ben"});  // Ann, unchanged, is gone
    // All pairs are gone and nothing is uploaded back, so the server folder stays empty.
    EXPECT_TRUE(LogOf("Alice/Contacts").empty());
    EXPECT_TRUE(ServerUIDs("Contacts").empty());
}

TEST_F(FolderSync, WithoutTheInsertRightChangesAndAdditionsMoveToDeletedItems) {
    CreateItem("Alice/Contacts", "contact", {{"subject", "Ann"}});
    ASSERT_EQ(SyncAlice("Contacts"), Strings{});
    // "lrs" lacks i, so bob can neither change nor add items.
    Grant("Contacts", "bob", "lrs");
    ASSERT_EQ(SyncBob("Contacts"), Strings{});
    ASSERT_TRUE(host_->ChangeItem("Bob/Contacts", "Ann", {{"body", "edited"}}).ok());
    CreateItem("Bob/Contacts", "contact", {{"subject", "New1"}});
    CreateItem("Bob/Contacts", "contact", {{"subject", "New2"}});

    // One change and two additions give one text each, with the change text first.
    EXPECT_EQ(SyncBob("Contacts"), (Strings{kNoChangePermission, kNoAddPermission}));
    EXPECT_EQ(Subjects("Bob/Contacts"), Strings{"Ann"});  // the server version came back
    // The edited Ann and both new items move to Deleted Items, while the server's Ann is
    // downloaded again into Contacts.
    EXPECT_EQ(Subjects("Bob/Deleted Items"), (Strings{"Ann", "New1", "New2"}));
    EXPECT_EQ(ServerUIDs("Contacts").size(), 1u);
}

TEST_F(FolderSync, AChangedUIDValidityReplacesEveryPair) {
    CreateItem("Alice/Contacts", "contact", {{"subject", "Ann"}});
    ASSERT_EQ(SyncAlice("Contacts"), Strings{});
    const std::uint32_t validity = ServerUIDValidity("Contacts");
    // Stores a UIDVALIDITY one higher than the server's, so the next run sees a mismatch. The
    // property is a signed long, so the value is cast; for example, a server validity of 5 is
    // stored as 6.
    ASSERT_EQ(HrSetOneProp(Folder("Alice/Contacts").get(),
                           LongProp(PR_SYNC_UIDVALIDITY, static_cast<std::int32_t>(validity + 1))),
              S_OK);
    const std::string oldId = ItemId("Alice/Contacts", "Ann");

    EXPECT_EQ(SyncAlice("Contacts"), Strings{});
    EXPECT_EQ(Subjects("Alice/Contacts"), Strings{"Ann"});
    EXPECT_NE(ItemId("Alice/Contacts", "Ann"), oldId);  // deleted and downloaded again
    EXPECT_EQ(ServerUIDs("Contacts").size(), 1u);
    // The log message gives the folder's value first and the server's second.
    EXPECT_NE(Log().find("The UIDValidity has changed (Outlook: " + std::to_string(validity + 1) +
                         ", server: " + std::to_string(validity) + ")"),
              std::string::npos);
    PropValue stored;
    ASSERT_EQ(HrGetOneProp(Folder("Alice/Contacts").get(), PR_SYNC_UIDVALIDITY, stored), S_OK);
    // After the run the folder holds the server's value again.
    EXPECT_EQ(static_cast<std::uint32_t>(*stored.As<std::int32_t>()), validity);
}

TEST_F(FolderSync, PrivateItemsOfAnotherUserFollowTheAdministerRight) {
    // Alice's own private items get both private flags in her log.
    CreateItem("Alice/Calendar", "appointment",
               {{"subject", "Doctor"},
                {"sensitivity", "private"},
                {"start", "2026-12-14 09:00"},
                {"end", "2026-12-14 10:00"},
                {"busy", "busy"}});
    ASSERT_EQ(SyncAlice("Calendar"), Strings{});
    CreateItem("Alice/Notes", "note", {{"subject", "Diary"}, {"sensitivity", "private"}});
    ASSERT_EQ(SyncAlice("Notes"), Strings{});
    // Alice's own private note is logged with SYNC_PRIVATE | SYNC_PRIVATE_FULL.
    EXPECT_EQ(LogOf("Alice/Notes")[0].Flags, SYNC_PRIVATE | SYNC_PRIVATE_FULL);

    Grant("Calendar", "bob", "lrswid");
    Grant("Notes", "bob", "lrswid");
    ASSERT_EQ(SyncBob("Calendar"), Strings{});
    ASSERT_EQ(SyncBob("Notes"), Strings{});
    // With lrswid, bob receives the private appointment only as a placeholder subject, logged with
    // SYNC_PRIVATE alone.
    EXPECT_EQ(Subjects("Bob/Calendar"), Strings{"<private appointment>"});
    EXPECT_EQ(LogOf("Bob/Calendar")[0].Flags, SYNC_PRIVATE);
    EXPECT_EQ(Subjects("Bob/Notes"), Strings{});
    const TSyncEntries notes = LogOf("Bob/Notes");
    ASSERT_EQ(notes.size(), 1u);
    // The withheld note is logged without a local item, so later runs know its UID and do not
    // fetch it again.
    EXPECT_EQ(notes[0].EntryID, "");
    EXPECT_EQ(notes[0].Flags, SYNC_PRIVATE);

    // The withheld note is not fetched again; the placeholder deleted locally comes back.
    ASSERT_TRUE(host_->DeleteItem("Bob/Calendar", "<private appointment>").ok());
    ASSERT_EQ(SyncBob("Notes"), Strings{});
    // Deleting the placeholder locally does not delete on the server: the next run restores it,
    // and the server keeps its one message.
    ASSERT_EQ(SyncBob("Calendar"), Strings{});
    EXPECT_EQ(Subjects("Bob/Notes"), Strings{});
    EXPECT_EQ(Subjects("Bob/Calendar"), Strings{"<private appointment>"});
    EXPECT_EQ(ServerUIDs("Calendar").size(), 1u);

    // Gaining the administer right brings both in full.
    Grant("Calendar", "bob", "lrswida");
    Grant("Notes", "bob", "lrswida");
    ASSERT_EQ(SyncBob("Calendar"), Strings{});
    ASSERT_EQ(SyncBob("Notes"), Strings{});
    EXPECT_EQ(Subjects("Bob/Calendar"), Strings{"Doctor"});
    EXPECT_EQ(Subjects("Bob/Notes"), Strings{"Diary"});
    // With the a right the appointment arrives in full and its entry gains SYNC_PRIVATE_FULL.
    EXPECT_EQ(LogOf("Bob/Calendar")[0].Flags, SYNC_PRIVATE | SYNC_PRIVATE_FULL);
}

TEST_F(FolderSync, APrivateItemIsMadePublicWithoutTheAdministerRight) {
    Grant("Contacts", "bob", "lrswid");
    // Without the a right, bob's private item is uploaded with PR_SENSITIVITY set to 0 both
    // locally and on the server, and alice receives it that way.
    CreateItem("Bob/Contacts", "contact", {{"subject", "Secret"}, {"sensitivity", "private"}});
    ASSERT_EQ(SyncBob("Contacts"), Strings{});
    EXPECT_EQ(LongOfItem("Bob/Contacts", "Secret", PR_SENSITIVITY), 0);
    EXPECT_NE(Log().find("Changing item from private to public"), std::string::npos);
    ASSERT_EQ(SyncAlice("Contacts"), Strings{});
    EXPECT_EQ(LongOfItem("Alice/Contacts", "Secret", PR_SENSITIVITY), 0);
}

TEST_F(FolderSync, AMessageThatCannotBeImportedIsTriedAgainNextRun) {
    AppendRaw("Contacts", "Subject: plain\r\n\r\nhello\r\n");
    // Without a temporary directory neither direction can convert anything.
    const auto temp = win::GetKnownFolder(win::KnownFolder::Temp);
    // A file is put where the temporary directory should be, so conversion fails in both
    // directions.
    std::filesystem::remove_all(temp);
    { std::ofstream(temp) << "not a directory"; }
    CreateItem("Alice/Contacts", "contact", {{"subject", "Ann"}});

    TSilentProgress progress;
    const Strings errors = SyncAlice("Contacts", &progress);
    // The upload reports two error strings, while the download failure appears only as one message
    // box and not in the error list.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "There was an error uploading messages.");
    EXPECT_EQ(errors[1].rfind("Upload error: the item \"Ann\" cannot be read (", 0), 0u);
    ASSERT_EQ(progress.ShownBoxes().size(), 1u);
    const auto box = progress.ShownBoxes()[0];
    EXPECT_EQ(box.Caption, "Download error");
    EXPECT_EQ(box.Style, 0x30);
    EXPECT_EQ(box.Text.rfind(std::string("There was an error importing a remote message:\r\n"), 0),
              0u);
    // The box text carries the remote message's headers after a blank line.
    EXPECT_NE(box.Text.find("\r\n\r\nRemote message headers:\r\nSubject: plain\r\n"),
              std::string::npos);
    // Neither item gets a log entry, so the next run tries both again.
    EXPECT_TRUE(LogOf("Alice/Contacts").empty());
    EXPECT_EQ(ServerUIDs("Contacts").size(), 1u);
    EXPECT_EQ(Subjects("Alice/Contacts"), Strings{"Ann"});

    // With the directory restored, the second run imports the message and uploads the item.
    std::filesystem::remove(temp);
    std::filesystem::create_directories(temp);
    EXPECT_EQ(SyncAlice("Contacts"), Strings{});
    EXPECT_EQ(Subjects("Alice/Contacts"), (Strings{"Ann", "plain"}));
    EXPECT_EQ(ServerUIDs("Contacts").size(), 2u);
    EXPECT_EQ(LogOf("Alice/Contacts").size(), 2u);
}

TEST_F(FolderSync, ServerDeletionsGoOutInBatchesOfFifty) {
    Grant("Contacts", "bob", "lrswid");
    for (int i = 0; i < 120; ++i) {
        AppendRaw("Contacts", "Subject: m" + std::to_string(i) + "\r\n\r\nx\r\n");
    }
    ASSERT_EQ(SyncBob("Contacts"), Strings{});
    ASSERT_EQ(Subjects("Bob/Contacts").size(), 120u);
    // Emptying bob's folder marks all 120 messages for deletion on the server. Batches of 50 give
    // three delete lines, of 50, 50 and 20 UIDs.
    ASSERT_EQ(Folder("Bob/Contacts")->EmptyFolder(0), S_OK);
    ASSERT_EQ(SyncBob("Contacts"), Strings{});
    EXPECT_TRUE(ServerUIDs("Contacts").empty());
    EXPECT_EQ(Occurrences(Log(), "Deleting messages from server: UIDs "), 3u);
}

// Cancels the run when the status line reaches `at`.
class CancelAtStatus : public TSilentProgress {
public:
    explicit CancelAtStatus(std::string at) : at_(std::move(at)) {}
    void SetStatus(const std::string& text, float fraction) override {
        TSilentProgress::SetStatus(text, fraction);
        // An exact match on the status text, so only the named step cancels the run.
        if (text == at_) SetCancelled(true);
    }

private:
    std::string at_;
};

// For each direction three items are prepared and the run is cancelled at step 2 of 3. The item in
// progress is finished, so two of the three are paired. The two cases use different folders, so
// the first case's items do not affect the second.
TEST_F(FolderSync, CancellingBeepsAndLeavesTheLogConsistent) {
    struct Case {
        const char* name;
        const char* cancelAt;
        bool upload;
    };
    const Case cases[] = {
        {"downloads", "Downloading remote messages... 2 / 3", false},
        {"uploads", "Uploading local messages... 2 / 3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = c.upload ? "Tasks" : "Contacts";
        for (const char* subject : {"a", "b", "c"}) {
            if (c.upload) {
                CreateItem("Alice/" + folder, "task", {{"subject", subject}});
            } else {
                AppendRaw(folder, std::string("Subject: ") + subject + "\r\n\r\nx\r\n");
            }
        }
        auto beeps = std::make_shared<win::RecordedBeeps>();
        // Beeps go to a recorder until the previous provider is restored after the second run.
        const auto previous = win::SetBeepProvider(beeps);
        CancelAtStatus cancel(c.cancelAt);
        EXPECT_EQ(SyncAlice(folder, &cancel), Strings{});
        // A cancelled run beeps once, with MB_OK.
        EXPECT_EQ(beeps->Beeps(), std::vector<win::UINT>{win::MB_OK});
        // The item in hand is finished, the rest waits for the next run.
        EXPECT_EQ(LogOf("Alice/" + folder).size(), 2u);
        // Upload case: 2 messages on the server and all 3 items local. Download case: all 3 on the
        // server and 2 items local.
        EXPECT_EQ(ServerUIDs(folder).size(), c.upload ? 2u : 3u);
        EXPECT_EQ(Subjects("Alice/" + folder).size(), c.upload ? 3u : 2u);

        EXPECT_EQ(SyncAlice(folder), Strings{});
        win::SetBeepProvider(previous);
        // The recorder still holds only the beep from the cancelled run.
        EXPECT_EQ(beeps->Beeps().size(), 1u);  // a run that is not cancelled is silent
        EXPECT_EQ(Subjects("Alice/" + folder), (Strings{"a", "b", "c"}));
        EXPECT_EQ(LogOf("Alice/" + folder).size(), 3u);
        EXPECT_EQ(ServerUIDs(folder).size(), 3u);
    }
}

TEST_F(FolderSync, TheIPMSubtreeIsLeftAlone) {
    // Syncing the store's root path "Alice" must not start any folder synchronisation.
    EXPECT_EQ(Sync("Alice", "alice", "Contacts"), Strings{});
    EXPECT_EQ(Log().find("Synchronizing folder"), std::string::npos);
}

TEST_F(FolderSync, AFailedConnectionReportsTheLibraryError) {
    com::Ptr<IMsgStore> store;
    auto folder = Folder("Alice/Contacts", &store);
    const std::uint16_t port = server_.Port();
    // The port is read before Stop, so the account points at a port with no server behind it.
    server_.Stop();
    TIMAPMailbox account("127.0.0.1", port, "alice", kAlicePassword, false, "");
    Strings errors;
    SyncFolderMessages(store.get(), folder.get(), errors, &progress_, account, "Contacts");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Can't connect to ", 0), 0u) << errors[0];
    PropValue last;
    // Even the failed run leaves the folder with a last-sync time.
    EXPECT_EQ(HrGetOneProp(folder.get(), PR_SYNC_LAST_SYNC_TIME, last), S_OK);
}

}  // namespace
}  // namespace fernlink::test
