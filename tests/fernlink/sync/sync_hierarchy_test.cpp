// Folder hierarchy reconciliation end to end: two stores of one profile mapped to the same account
// of a gwserver on 127.0.0.1; changes on one side reach the server and the other store.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fernlink/sync/uSyncHiddenMessage.h"
#include "fernlink/sync/uSyncLog.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/outlook/object_model/address_book_settings.h"
#include "tests/fernlink/sync/sync_store_fixture.h"

namespace fernlink {
namespace {

using namespace mapi;
using test::Lines;
using test::Matching;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::IsSupersetOf;
using ::testing::Not;

// Fixture over two stores of one profile, Box A and Box B. LocalFolders and ServerFolders give
// lines of the form path|class, so a folder with no class reads as Archive|, and Matching keeps
// the lines that hold a given text.
class SyncHierarchy : public test::SyncStoreTest {
protected:
    // Team (contacts) with Sub (tasks) in Box A, synchronised to the server and to Box B.
    void SetUpTeam() {
        // Box A syncs first so the folders reach the server; Box B then syncs and makes them
        // locally, and the last check confirms the subfolder arrived with its class.
        CreateFolder("Box A/Team", "IPF.Contact");
        CreateFolder("Box A/Team/Sub", "IPF.Task");
        ASSERT_THAT(Sync("Box A").Errors, IsEmpty());
        ASSERT_THAT(Sync("Box B").Errors, IsEmpty());
        ASSERT_THAT(LocalFolders("Box B"), Contains("Team/Sub|IPF.Task"));
    }

    static Lines Paths(const Lines& folders, const std::string& text) {
        return Matching(folders, text);
    }
};

// Only Box A renames on the server. Box B sees its paired names vanish and new ones appear, so it
// deletes the old local folders, child before parent, and ends up with the Crew pair instead of
// renaming anything.
TEST_F(SyncHierarchy, RenameInOutlookRenamesTheServerFolderAndReachesTheOtherStore) {
    SetUpTeam();
    ASSERT_TRUE(host_->RenameFolder("Box A/Team", "Crew").ok());

    const TRun renamed = Sync("Box A");
    EXPECT_THAT(renamed.Errors, IsEmpty());
    EXPECT_THAT(Matching(renamed.Log, "Renaming"),
                ElementsAre("Renaming remote folder Team to Crew"));
    EXPECT_THAT(Matching(ServerFolders(), "Team"), IsEmpty());
    EXPECT_THAT(ServerFolders(), Contains("Crew/Sub|IPF.Task"));
    // The folder below follows without a rename of its own.
    EXPECT_EQ(FolderString("Box A/Crew/Sub", PR_SYNC_REMOTE_NAME), "Crew/Sub");
    EXPECT_EQ(FolderString("Box A/Crew/Sub", PR_SYNC_SERVER_NAME), "Crew/Sub");
    // The folder log, the names known on both sides, follows the rename too: Crew/Sub is in it,
    // and no entry still says Team.
    EXPECT_THAT(FolderLog("Box A"), Contains("Crew/Sub"));
    EXPECT_THAT(Matching(FolderLog("Box A"), "Team"), IsEmpty());

    const TRun mirrored = Sync("Box B");
    EXPECT_THAT(Matching(mirrored.Log, "Deleting local folder"),
                ElementsAre("Deleting local folder with remote name Team/Sub",
                            "Deleting local folder with remote name Team"));
    const Lines local = LocalFolders("Box B");
    EXPECT_THAT(Matching(local, "Team"), IsEmpty());
    EXPECT_THAT(Matching(local, "Crew"), ElementsAre("Crew/Sub|IPF.Task", "Crew|IPF.Contact"));
}

// The name comparison ignores letter case: TEAM against Team issues no rename, and the folder
// keeps Team as its remote name while its local name is TEAM.
TEST_F(SyncHierarchy, RenameChangingOnlyLetterCaseLeavesTheServerAlone) {
    SetUpTeam();
    ASSERT_TRUE(host_->RenameFolder("Box A/Team", "TEAM").ok());
    const TRun run = Sync("Box A");
    EXPECT_THAT(Matching(run.Log, "Renaming"), IsEmpty());
    EXPECT_THAT(ServerFolders(), Contains("Team|IPF.Contact"));
    EXPECT_EQ(FolderString("Box A/TEAM", PR_SYNC_REMOTE_NAME), "Team");
}

// Archive has no class, so it is not on the server. The single rename of Team to Archive/Team must
// leave Archive on the server with an empty class, and Sub follows as Archive/Team/Sub without a
// rename of its own.
TEST_F(SyncHierarchy, MoveBelowAFolderTheServerLacksCreatesThatParent) {
    SetUpTeam();
    CreateFolder("Box A/Archive", "");  // a mail folder: never created on the server by itself
    ASSERT_TRUE(host_->MoveFolder("Box A/Team", "Box A/Archive").ok());

    const TRun run = Sync("Box A");
    EXPECT_THAT(run.Errors, IsEmpty());
    EXPECT_THAT(Matching(run.Log, "Renaming"),
                ElementsAre("Renaming remote folder Team to Archive/Team"));
    const Lines server = ServerFolders();
    EXPECT_THAT(server, Contains("Archive|"));
    EXPECT_THAT(server, Contains("Archive/Team|IPF.Contact"));
    EXPECT_THAT(server, Contains("Archive/Team/Sub|IPF.Task"));
    EXPECT_THAT(Matching(server, "|IPF.Contact"), Not(Contains("Team|IPF.Contact")));
    EXPECT_EQ(FolderString("Box A/Archive/Team/Sub", PR_SYNC_REMOTE_NAME), "Archive/Team/Sub");

    // The other store follows: the plain parent arrives as a plain folder.
    Sync("Box B");
    const Lines local = LocalFolders("Box B");
    EXPECT_THAT(local, Contains("Archive|"));
    EXPECT_THAT(local, Contains("Archive/Team/Sub|IPF.Task"));
    EXPECT_THAT(local, Not(Contains("Team|IPF.Contact")));
}

// The server already holds Taken, so the rename fails. The sync reports one error, logs the
// server's reply, and leaves the local name, the remote name and the server folder all as Team.
TEST_F(SyncHierarchy, RenameRefusedByTheServerPutsTheOldNameBack) {
    SetUpTeam();
    server_.AddMailbox("alice", "Taken");  // the server refuses a rename onto an existing name
    ASSERT_TRUE(host_->RenameFolder("Box A/Team", "Taken").ok());

    const TRun run = Sync("Box A");
    EXPECT_THAT(run.Errors, ElementsAre("Could not rename folder from Team to Taken"));
    EXPECT_THAT(run.Log,
                IsSupersetOf({"Renaming remote folder Team to Taken",
                              "IMAP error: Mailbox already exists", "Could not rename folder"}));
    const Lines local = LocalFolders("Box A");
    EXPECT_THAT(local, Contains("Team|IPF.Contact"));
    EXPECT_THAT(Matching(local, "Taken"), IsEmpty());
    EXPECT_EQ(FolderString("Box A/Team", PR_SYNC_REMOTE_NAME), "Team");
    EXPECT_THAT(ServerFolders(), Contains("Team|IPF.Contact"));
}

// Matching on elet catches both the Deleting and the Cannot delete lines, so the expected list
// also fixes their order: Team/Sub before Team, then the refusal for Contacts.
TEST_F(SyncHierarchy, FolderDeletedOnTheServerGoesLocallyUnlessSpecial) {
    SetUpTeam();
    {
        // The block drops the server handle before Box A syncs.
        auto server = Server();
        ASSERT_TRUE(server->DeleteFolder("Team"));
        ASSERT_TRUE(server->DeleteFolder("Contacts"));
    }
    const TRun run = Sync("Box A");
    EXPECT_THAT(Matching(run.Log, "elet"),
                ElementsAre("Deleting local folder with remote name Team/Sub",
                            "Deleting local folder with remote name Team",
                            "Cannot delete special folder with remote name Contacts"));
    const Lines local = LocalFolders("Box A");
    EXPECT_THAT(Matching(local, "Team"), IsEmpty());
    EXPECT_THAT(local, Contains("Contacts|IPF.Contact"));
    // The default contacts folder stays, so the server gets it back.
    EXPECT_THAT(Matching(run.Log, "Creating remote folder"),
                ElementsAre("Creating remote folder Contacts"));
    EXPECT_THAT(ServerFolders(), Contains("Contacts|IPF.Contact"));
    EXPECT_THAT(Matching(FolderLog("Box A"), "Team"), IsEmpty());
}

// The owner's deletion holds: the folder is not made again on the server with its items. What the
// user changed since the last synchronisation is kept in Deleted Items, and the user is told.
TEST_F(SyncHierarchy, FolderDeletedOnTheServerWithItemsIsMirroredByTheItemRule) {
    SetUpTeam();
    // One item is left as it is and one is changed later, to show which of them the folder
    // deletion keeps.
    for (const char* subject : {"Kept as is", "Changed here"})
        ASSERT_TRUE(host_->CreateItem("Box A/Team", "contact", {{"subject", subject}}).ok());
    // Syncing the Team folder alone gives both items sync log entries, so the later edit counts as
    // a change since the last synchronisation.
    ASSERT_THAT(Sync("Box A/Team").Errors, IsEmpty());
    ASSERT_TRUE(host_->ChangeItem("Box A/Team", "Changed here", {{"body", "new phone"}}).ok());
    // The server deletes the folder after the local edit, leaving a changed item in a folder the
    // server no longer has.
    ASSERT_TRUE(Server()->DeleteFolder("Team"));

    const TRun run = Sync("Box A");
    EXPECT_THAT(run.Errors,
                Contains("The folder Team was deleted on the server, so it was deleted here too; "
                         "its items changed since the last synchronization were moved to Deleted "
                         "Items."));
    EXPECT_THAT(Matching(LocalFolders("Box A"), "Team"), IsEmpty());
    EXPECT_THAT(Matching(ServerFolders(), "Team"), IsEmpty());
    EXPECT_THAT(Matching(run.Log, "Creating remote folder"), IsEmpty());
    // Deleted Items is read through its contents table; only the changed item is there, so the
    // unchanged one was deleted with the folder.
    auto wastebasket = Folder("Box A/Deleted Items");
    com::Ptr<IMAPITable> table;
    ASSERT_EQ(wastebasket->GetContentsTable(0, table), S_OK);
    const PropTagArray columns{PR_SUBJECT};
    RowSet rows;
    ASSERT_EQ(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows), S_OK);
    Lines subjects;
    for (const auto& row : rows)
        subjects.push_back(*FindProp(row, PR_SUBJECT)->As<std::string>());
    EXPECT_THAT(subjects, ElementsAre("Changed here"));
}

// Plain is created before SetUpTeam so that the first sync pairs it with the server's classless
// mailbox. After both local deletions, only the classed Team and Sub are removed on the server,
// child first, while Plain stays there and only drops out of the folder log.
TEST_F(SyncHierarchy, FolderDeletedInOutlookGoesOnTheServerOnlyWhenItHasAClass) {
    // "Plain" is a mail folder of the account; the Outlook folder of that name takes its (lack
    // of) class and is logged as known on both sides.
    server_.AddMailbox("alice", "Plain");
    CreateFolder("Box A/Plain", "IPF.Contact");
    SetUpTeam();
    ASSERT_THAT(FolderLog("Box A"), Contains("Plain"));

    ASSERT_TRUE(host_->DeleteFolder("Box A/Team").ok());
    ASSERT_TRUE(host_->DeleteFolder("Box A/Plain").ok());
    const TRun run = Sync("Box A");
    EXPECT_THAT(Matching(run.Log, "Deleting remote folder"),
                ElementsAre("Deleting remote folder with remote name Team/Sub",
                            "Deleting remote folder with remote name Team"));
    const Lines server = ServerFolders();
    EXPECT_THAT(Matching(server, "Team"), IsEmpty());
    EXPECT_THAT(server, Contains("Plain|"));
    EXPECT_THAT(Matching(FolderLog("Box A"), "Plain"), IsEmpty());

    // The deletion reaches the other store.
    Sync("Box B");
    EXPECT_THAT(Matching(LocalFolders("Box B"), "Team"), IsEmpty());
}

// Only A/B/C has a class. Its parents are made locally without a Creating line of their own: B in
// Box A, and both A and B in Box B, which starts with neither. Both stores therefore log the same
// single line.
TEST_F(SyncHierarchy, ServerFolderDeepBelowCreatesTheMissingLocalParents) {
    CreateFolder("Box A/A", "");
    ASSERT_TRUE(Server()->CreateFolder("A/B/C", "IPF.Task"));

    struct Case {
        const char* store;
        Lines created;  // "Creating local folder" lines
    };
    const Case cases[] = {{"Box A", {"Creating local folder A/B/C"}},
                          {"Box B", {"Creating local folder A/B/C"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        const TRun run = Sync(c.store);
        EXPECT_EQ(Matching(run.Log, "Creating local folder"), c.created);
        const Lines local = LocalFolders(c.store);
        EXPECT_THAT(Matching(local, "A/B"), ElementsAre("A/B/C|IPF.Task", "A/B|"));
        EXPECT_THAT(local, Contains("A|"));
        // Only the folder with the class is known on both sides.
        EXPECT_THAT(FolderLog(c.store), Contains("A/B/C"));
        EXPECT_THAT(FolderLog(c.store), Not(Contains("A/B")));
        EXPECT_THAT(FolderLog(c.store), Not(Contains("A")));
    }
}

TEST_F(SyncHierarchy, ForbiddenCharactersInNamesBecomeUnderscores) {
    struct Case {
        const char* display;
        const char* remote;
    };
    const Case cases[] = {{"Plans/2024", "Plans_2024"},
                          {"Time: Q1", "Time_ Q1"},
                          {"Left|Right", "Left_Right"},
                          {"Caf\xE9 <\"*?\\>", "Caf\xE9 ______"}};
    com::Ptr<IMAPIFolder> top = Folder("Box A");
    for (const Case& c : cases) {
        com::Ptr<IMAPIFolder> folder;
        // The contacts class is set because a folder without a class is not created on the server
        // by itself.
        ASSERT_EQ(top->CreateFolder(FOLDER_GENERIC, c.display, {}, nullptr, 0, folder), S_OK);
        ASSERT_EQ(HrSetOneProp(folder.get(), String8Prop(PR_CONTAINER_CLASS, "IPF.Contact")), S_OK);
    }
    ASSERT_THAT(Sync("Box A").Errors, IsEmpty());
    // The server list is read once after the sync; the loop below looks only at local state.
    const Lines server = ServerFolders();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_THAT(FolderLog("Box A"), Contains(c.remote));
        // The host's paths cannot name a folder with "/", so look through the hierarchy table.
        com::Ptr<IMAPITable> table;
        ASSERT_EQ(top->GetHierarchyTable(0, table), S_OK);
        const PropTagArray columns{PR_DISPLAY_NAME, PR_SYNC_REMOTE_NAME};
        RowSet rows;
        ASSERT_EQ(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows), S_OK);
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const Row& r) { return *r[0].As<std::string>() == c.display; });
        ASSERT_NE(row, rows.end());
        // If the remote name property were absent the pointer would be null, so it is asserted
        // before it is dereferenced.
        ASSERT_NE((*row)[1].As<std::string>(), nullptr);
        EXPECT_EQ(*(*row)[1].As<std::string>(), c.remote);
    }
    EXPECT_THAT(server, Contains("Plans_2024|IPF.Contact"));
    // The server lists the last name in a different form from the remote name checked above; only
    // the underscores carry over unchanged.
    EXPECT_THAT(server, Contains("Caf&AOk- ______|IPF.Contact"));
}

// A server folder whose name holds characters a local name cannot stays paired with that name:
// no second server folder under the cleaned name, no new local folder on every request.
TEST_F(SyncHierarchy, AServerNameCleanedLocallyStaysPairedWithTheServerFolder) {
    // The folder log keeps the server's name as it is, colon included, which is what keeps it
    // paired on later syncs.
    ASSERT_TRUE(Server()->CreateFolder("Time: Q1", "IPF.Contact"));
    ASSERT_THAT(Sync("Box A").Errors, IsEmpty());
    EXPECT_THAT(FolderLog("Box A"), Contains("Time: Q1"));
    // Two further syncs follow: a pairing lost on either would show as a Creating or Renaming
    // line, or as a second server folder.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const TRun again = Sync("Box A");
        EXPECT_THAT(again.Errors, IsEmpty());
        EXPECT_THAT(Matching(again.Log, "Creating"), IsEmpty());
        EXPECT_THAT(Matching(again.Log, "Renaming"), IsEmpty());
        EXPECT_THAT(Matching(ServerFolders(), "Time"), ElementsAre("Time: Q1|IPF.Contact"));
        EXPECT_THAT(Matching(FolderLog("Box A"), "Time"), ElementsAre("Time: Q1"));
    }
}

TEST_F(SyncHierarchy, FolderCreatedOnTheServerStartsWithAnEmptySyncLog) {
    // A folder that once had a sync log and a UIDVALIDITY (from another server, say) is new to
    // this one: its items must all be uploaded.
    CreateFolder("Box A/Team", "IPF.Contact");
    com::Ptr<IMAPIFolder> team = Folder("Box A/Team");
    // The folder is given a UIDVALIDITY and a one-entry sync log before it exists on the server.
    ASSERT_EQ(HrSetOneProp(team.get(), LongProp(PR_SYNC_UIDVALIDITY, 77)), S_OK);
    {
        // The block releases the sync log message before the sync opens it.
        auto message = GetSyncLogMessage(team.get(), nullptr);
        ASSERT_TRUE(message);
        TSyncEntry entry;
        entry.EntryID = "item";
        entry.UID = 5;
        ASSERT_TRUE(WriteSyncLog(message.get(), {entry}));
    }
    ASSERT_THAT(Sync("Box A").Errors, IsEmpty());

    PropValue value;
    // Both leftovers are cleared: the property is gone, and the log reads back with no entries.
    EXPECT_EQ(HrGetOneProp(team.get(), PR_SYNC_UIDVALIDITY, value), MAPI_E_NOT_FOUND);
    TSyncEntries entries;
    ReadSyncLog(GetSyncLogMessage(team.get(), nullptr).get(), entries);
    EXPECT_THAT(entries, IsEmpty());
}

// Contacts folders made on the server get the setting {true, name}, where the name is the server
// path with / turned into . (S/C gives S.C). The task folder gets {false, ""}.
TEST_F(SyncHierarchy, NewServerContactsFolderIsShownAsAnAddressBook) {
    {
        auto server = Server();
        ASSERT_TRUE(server->CreateFolder("S/C", "IPF.Contact"));
        ASSERT_TRUE(server->CreateFolder("Direct", "IPF.Contact"));
        ASSERT_TRUE(server->CreateFolder("Chores", "IPF.Task"));
    }
    ASSERT_THAT(Sync("Box A").Errors, IsEmpty());

    struct Case {
        const char* path;
        outlook::AddressBookSetting expected;
    };
    const Case cases[] = {{"Box A/S/C", {true, "S.C"}},
                          {"Box A/Direct", {true, "Direct"}},
                          {"Box A/Chores", {false, ""}}};
    const auto storeId = Store("Box A");
    PropValue storeEntry;
    // The setting is looked up through the session by the store's and the folder's entry
    // identifiers.
    ASSERT_EQ(HrGetOneProp(storeId.get(), PR_ENTRYID, storeEntry), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        PropValue folderEntry;
        ASSERT_EQ(HrGetOneProp(Folder(c.path).get(), PR_ENTRYID, folderEntry), S_OK);
        outlook::AddressBookSetting setting;
        ASSERT_EQ(outlook::ReadAddressBookSetting(host_->Session().get(), *storeEntry.As<Binary>(),
                                                  *folderEntry.As<Binary>(), setting),
                  S_OK);
        EXPECT_EQ(setting, c.expected);
    }
}

}  // namespace
}  // namespace fernlink
