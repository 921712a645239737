// The store synchronisation driver end to end: two stores of one profile mapped to the same
// account of a gwserver on 127.0.0.1.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>

#include "fernlink/imap/uIMAPUpdateCheck.h"
#include "fernlink/store/uUtilsDateTime.h"
#include "fernlink/store/uUtilsPaths.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "fernlink/sync/uSyncStore.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/win/filetime.h"
#include "tests/fernlink/sync/sync_store_fixture.h"

namespace fernlink {
namespace {

using namespace mapi;
using test::Lines;
using test::Matching;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// The folders a reconciling run puts on an empty server from a store's default layout, already in
// sorted order. A run that skips reconciliation leaves the server empty.
const Lines kDefaultServerFolders = {"Calendar|IPF.Appointment", "Contacts|IPF.Contact",
                                     "Journal|IPF.Journal", "Notes|IPF.StickyNote",
                                     "Tasks|IPF.Task"};

class SyncStoreDriver : public test::SyncStoreTest {};

TEST_F(SyncStoreDriver, FirstStoreFillsTheServerAndTheSecondReceivesItsFolders) {
    CreateFolder("Box A/Team", "IPF.Contact");
    CreateFolder("Box A/Team/Sub", "IPF.Task");
    CreateFolder("Box A/Letters", "");  // a mail folder stays local

    // The first run on Box A fills the empty server with the defaults and the two new GroupWare
    // folders.
    const TRun first = Sync("Box A");
    EXPECT_EQ(first.Status, CONNECT_TRIED);
    EXPECT_THAT(first.Errors, IsEmpty());
    Lines expected = kDefaultServerFolders;
    // After sorting, "Team/Sub|IPF.Task" comes before "Team|IPF.Contact" because '/' (0x2F) sorts
    // below '|' (0x7C).
    expected.insert(expected.end(), {"Team/Sub|IPF.Task", "Team|IPF.Contact"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ServerFolders(), expected);
    EXPECT_EQ(first.Log.front(), "Synchronizing folder list...");
    EXPECT_EQ(first.Log.back(), "Synchronization complete.");
    EXPECT_THAT(Matching(first.Log, "Creating remote folder Team"),
                ElementsAre("Creating remote folder Team", "Creating remote folder Team/Sub"));
    EXPECT_EQ(progress_.LastStatus(), "Loading GroupWare folders...");

    // Every folder knows its server name, mail folders too; GroupWare folders their remote name.
    EXPECT_EQ(FolderString("Box A/Team/Sub", PR_SYNC_SERVER_NAME), "Team/Sub");
    EXPECT_EQ(FolderString("Box A/Letters", PR_SYNC_SERVER_NAME), "Letters");
    EXPECT_EQ(FolderString("Box A/Team/Sub", PR_SYNC_REMOTE_NAME), "Team/Sub");
    EXPECT_EQ(FolderString("Box A/Letters", PR_SYNC_REMOTE_NAME), std::nullopt);

    // A request for a GroupWare folder of the second store reconciles the whole tree.
    const TRun second = Sync("Box B/Contacts");
    EXPECT_THAT(second.Errors, IsEmpty());
    // Box B creates the two folders Box A added, parent before child.
    EXPECT_THAT(Matching(second.Log, "Creating local folder"),
                ElementsAre("Creating local folder Team", "Creating local folder Team/Sub"));
    const Lines local = LocalFolders("Box B");
    EXPECT_THAT(Matching(local, "Team"), ElementsAre("Team/Sub|IPF.Task", "Team|IPF.Contact"));
    // Letters never reached the server, so Box B never receives it.
    EXPECT_THAT(Matching(local, "Letters"), IsEmpty());
    EXPECT_EQ(ServerFolders(), expected);

    // Nothing changed: a third run on either store changes nothing on either side.
    for (const char* store : {"Box A", "Box B"}) {
        SCOPED_TRACE(store);
        const TRun again = Sync(store);
        EXPECT_THAT(Matching(again.Log, "Creating"), IsEmpty());
        EXPECT_THAT(Matching(again.Log, "Deleting"), IsEmpty());
    }
    EXPECT_EQ(ServerFolders(), expected);
    // Both stores' folder sync logs hold the same remote names: every GroupWare folder and never
    // the mail folder Letters.
    const Lines logged = {"Calendar", "Contacts", "Journal", "Notes", "Tasks", "Team", "Team/Sub"};
    for (const char* store : {"Box A", "Box B"}) {
        Lines log = FolderLog(store);
        std::sort(log.begin(), log.end());
        EXPECT_EQ(log, logged) << store;
    }
}

TEST_F(SyncStoreDriver, OneSecondGuardSkipsAFolderSynchronisedJustNow) {
    struct Case {
        const char* name;
        std::chrono::seconds age;
        bool skipped;
    };
    // Order matters. The skipped case runs first, while the server is still empty, so its
    // empty-server check holds; the second case then fills the server.
    const Case cases[] = {{"just now", std::chrono::seconds(0), true},
                          {"ten seconds ago", std::chrono::seconds(10), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stamp is now minus the age, cut to FILETIME ticks. An age of 0 s falls inside the
        // one-second guard and 10 s falls outside it.
        const auto then = std::chrono::time_point_cast<win::FileTimeTicks>(
            std::chrono::system_clock::now() - c.age);
        const win::FILETIME stamp = win::TimePointToFileTime(then);
        ASSERT_EQ(HrSetOneProp(Folder("Box A/Contacts").get(),
                               TimeProp(PR_SYNC_LAST_SYNC_TIME,
                                        {stamp.dwLowDateTime, stamp.dwHighDateTime})),
                  S_OK);
        const TRun run = Sync("Box A/Contacts");
        if (c.skipped) {
            EXPECT_EQ(run.Status, CONNECT_NONE);
            // A skipped run still writes the closing log line and nothing else.
            EXPECT_THAT(run.Log, ElementsAre("Synchronization complete."));
            EXPECT_THAT(ServerFolders(), IsEmpty());
        } else {
            EXPECT_EQ(run.Status, CONNECT_TRIED);
            EXPECT_EQ(ServerFolders(), kDefaultServerFolders);
        }
    }
}

TEST_F(SyncStoreDriver, StoreWithoutUsableAccountIsLeftAlone) {
    struct Case {
        const char* name;
        bool mapped;
        const char* host;
        const char* login;
    };
    const Case cases[] = {{"not mapped", false, "127.0.0.1", "alice"},
                          {"no host", true, "", "alice"},
                          {"no login", true, "127.0.0.1", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A leftover recovery log is written before each case, and the run must delete it even
        // when it leaves the store alone.
        std::ofstream(RecoveryLogPath()) << "left by a run that was killed\r\n";
        TStoreAccount account = Account();
        account.Mapped = c.mapped;
        account.Host = c.host;
        account.Login = c.login;
        WriteAccount("Box A", account);
        const TRun run = Sync("Box A");
        EXPECT_EQ(run.Status, CONNECT_NONE);
        EXPECT_THAT(run.Errors, IsEmpty());
        EXPECT_THAT(run.Log, ElementsAre("Synchronization complete."));
        EXPECT_FALSE(std::filesystem::exists(RecoveryLogPath()));
    }
    // None of the three cases reached the server.
    EXPECT_THAT(ServerFolders(), IsEmpty());
}

TEST_F(SyncStoreDriver, ServerSwitchedOffIsUnreachable) {
    // No port stored: the default 143, where nothing listens.
    com::Ptr<IMAPIFolder> root;
    ASSERT_EQ(OpenRootFolder(Store("Box A").get(), MAPI_BEST_ACCESS, root), S_OK);
    PropProblems problems;
    // Removing the property rather than writing 143 exercises the fallback. Stopping the server as
    // well means nothing answers there.
    ASSERT_EQ(root->DeleteProps({PR_ACCOUNT_PORT}, &problems), S_OK);
    server_.Stop();

    const TRun run = Sync("Box A");
    EXPECT_EQ(run.Status, CONNECT_UNREACHABLE);
    EXPECT_EQ(progress_.LastStatus(), "Failed to connect to 127.0.0.1:143");
    ASSERT_EQ(run.Errors.size(), 1u);
    // The progress text joins host and port with ':' but the error joins them with ','. Only the
    // error's prefix is checked, which leaves its tail free.
    EXPECT_EQ(run.Errors[0].rfind("Can't connect to 127.0.0.1,143", 0), 0u) << run.Errors[0];
    EXPECT_THAT(Matching(run.Log, "Synchronizing folder list..."), IsEmpty());
    EXPECT_EQ(run.Log.back(), "Synchronization complete.");
}

TEST_F(SyncStoreDriver, RefusedLoginIsReportedButNotUnreachable) {
    TStoreAccount account = Account();
    account.Password = "wrong";
    WriteAccount("Box A", account);
    const TRun run = Sync("Box A");
    // A refused login still counts as a tried connection because the server answered, unlike the
    // switched-off case.
    EXPECT_EQ(run.Status, CONNECT_TRIED);
    EXPECT_EQ(progress_.LastStatus(),
              "Failed to connect to 127.0.0.1:" + std::to_string(server_.Port()));
    ASSERT_EQ(run.Errors.size(), 1u);
    EXPECT_THAT(run.Errors[0], Not(IsEmpty()));
    EXPECT_THAT(ServerFolders(), IsEmpty());
}

TEST_F(SyncStoreDriver, PasswordNotRememberedIsAskedForEachRequest) {
    struct Case {
        const char* name;
        std::optional<std::string> answer;  // nullopt: the prompt is cancelled
        std::int32_t status;
        bool reconciled;
    };
    // The cancelled case runs first, so its empty-server check holds before the answered run fills
    // the server.
    const Case cases[] = {{"cancelled", std::nullopt, CONNECT_NONE, false},
                          {"answered", "secret", CONNECT_TRIED, true}};
    TStoreAccount account = Account();
    account.RememberPassword = false;  // the stored password is only the prompt's initial text
    WriteAccount("Box A", account);
    // Prompts are counted from this baseline, so each Sync must add exactly one prompt.
    int prompts = progress_.PromptCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        progress_.SetPasswordAnswer(c.answer);
        const TRun run = Sync("Box A");
        EXPECT_EQ(progress_.PromptCount(), ++prompts);
        // A cancelled prompt ends the run as CONNECT_NONE without reporting an error.
        EXPECT_EQ(run.Status, c.status);
        EXPECT_THAT(run.Errors, IsEmpty());
        EXPECT_EQ(Matching(run.Log, "Synchronizing folder list...").size(), c.reconciled ? 1u : 0u);
        EXPECT_EQ(ServerFolders().empty(), !c.reconciled);
    }
}

TEST_F(SyncStoreDriver, CancelledRequestConnectsButChangesNothing) {
    progress_.SetCancelled(true);
    const TRun run = Sync("Box A");
    // A cancelled progress still connects, so the status is CONNECT_TRIED. Yet the log holds only
    // the closing line and the server gets no folders.
    EXPECT_EQ(run.Status, CONNECT_TRIED);
    EXPECT_THAT(run.Log, ElementsAre("Synchronization complete."));
    EXPECT_THAT(ServerFolders(), IsEmpty());
}

TEST_F(SyncStoreDriver, NothingRunsWhileAnUpdateIsInstalled) {
    SetUpdateInstalling(true);
    const TRun run = Sync("Box A");
    // The flag is cleared before any expectation, so later tests never run with it set.
    SetUpdateInstalling(false);
    EXPECT_EQ(run.Status, CONNECT_NONE);
    // Not even the closing line is written: the run stops before logging anything.
    EXPECT_THAT(run.Log, IsEmpty());
    EXPECT_THAT(ServerFolders(), IsEmpty());
}

}  // namespace
}  // namespace fernlink
