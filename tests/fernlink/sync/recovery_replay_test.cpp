// A run killed inside the window the recovery log covers, and the replay at the next start.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fernlink/store/uUtilsPaths.h"
#include "fernlink/sync/uRecoveryLog.h"
#include "fernlink/sync/uRecoveryLogFormat.h"
#include "tests/fernlink/sync/folder_sync_fixture.h"

namespace fernlink::test {
namespace {

using RecoveryReplay = FolderSyncTest;

// The server message exists, but the emptied sync log no longer pairs it with the item. Only the
// replay of the upload line can restore that pair, and the checks after the sync show it did: the
// same UID set, one local copy and one log entry with the item's identifier.
TEST_F(RecoveryReplay, AnUploadKilledBeforeTheLogSaveIsNeitherSentNorFetchedAgain) {
    CreateItem("Alice/Contacts", "contact", {{"subject", "Ann"}});
    ASSERT_EQ(SyncAlice("Contacts"), Strings{});
    const UIDs uids = ServerUIDs("Contacts");
    ASSERT_EQ(uids.size(), 1u);
    const std::string id = ItemId("Alice/Contacts", "Ann");
    // What a run killed right after the append leaves: the message on the server, the pair only
    // in the recovery log.
    SetLog("Alice/Contacts", {});
    StartRecoveryLog(Folder("Alice/Contacts").get(), RecoveryLogPath());
    AppendRecoveryLog(FormatUploadLine(id, uids[0]), RecoveryLogPath());

    ProcessRecoveryLog(host_->Session().get());
    EXPECT_FALSE(std::filesystem::exists(RecoveryLogPath()));
    EXPECT_NE(Log().find("Processing recovery log " + RecoveryLogPath().string()),
              std::string::npos);
    EXPECT_NE(Log().find("Recovery log processed."), std::string::npos);

    // A sync that found the pair absent would either upload the item again, giving a second UID,
    // or fetch the message as a new item, giving a second subject; the checks below rule out both.
    EXPECT_EQ(SyncAlice("Contacts"), Strings{});
    EXPECT_EQ(ServerUIDs("Contacts"), uids);
    EXPECT_EQ(Subjects("Alice/Contacts"), Strings{"Ann"});
    ASSERT_EQ(LogOf("Alice/Contacts").size(), 1u);
    EXPECT_EQ(LogOf("Alice/Contacts")[0].EntryID, id);
}

// Both iterations run in one fixture, so the second sees the item made by the first. The checks
// therefore count the subject and compare sizes rather than expect fixed totals.
TEST_F(RecoveryReplay, AReplacementKilledAroundTheDeletedFlagKeepsTheItem) {
    for (const bool flagged : {false, true}) {
        SCOPED_TRACE(flagged ? "killed after the flag" : "killed before the flag");
        const std::string subject = flagged ? "Flagged" : "Unflagged";
        CreateItem("Alice/Contacts", "contact", {{"subject", subject}});
        ASSERT_EQ(SyncAlice("Contacts"), Strings{});
        const std::string id = ItemId("Alice/Contacts", subject);
        std::uint32_t uid = 0;
        for (const auto& entry : LogOf("Alice/Contacts")) {
            if (entry.EntryID == id) uid = entry.UID;
        }
        ASSERT_NE(uid, 0u);
        // The local edit makes the item differ from its server copy, which is the case a
        // replacement upload handles.
        ASSERT_TRUE(host_->ChangeItem("Alice/Contacts", subject, {{"body", "edited"}}).ok());
        // The delete line is written before the flag is set.
        StartRecoveryLog(Folder("Alice/Contacts").get(), RecoveryLogPath());
        AppendRecoveryLog(FormatDeleteLine(id, uid), RecoveryLogPath());
        if (flagged) {
            // Sets \Deleted on the old UID through its own connection to the test server, leaving
            // the state a run killed after the flag leaves behind.
            auto box = std::make_unique<TIMAPMailbox>("127.0.0.1", server_.Port(), "alice",
                                                      kAlicePassword, false, "Contacts");
            ASSERT_TRUE(box->Connect(false));
            ASSERT_TRUE(box->SetFlags(std::to_string(uid), "\\Deleted", false));
        }
        ProcessRecoveryLog(host_->Session().get());

        // Two syncs without errors show that the state reached after the replay holds, rather than
        // being settled only once.
        EXPECT_EQ(SyncAlice("Contacts"), Strings{});
        EXPECT_EQ(SyncAlice("Contacts"), Strings{});
        const Strings subjects = Subjects("Alice/Contacts");
        EXPECT_EQ(std::count(subjects.begin(), subjects.end(), subject), 1);
        const UIDs uids = ServerUIDs("Contacts");
        // In both cases the old UID is gone from the server, while the item survives exactly once
        // locally, on the server and in the sync log.
        EXPECT_EQ(std::count(uids.begin(), uids.end(), uid), 0);
        EXPECT_EQ(uids.size(), subjects.size());
        EXPECT_EQ(LogOf("Alice/Contacts").size(), subjects.size());
    }
}

// The file is written by hand with a header the reader does not accept. Processing must delete it,
// log that it started and never log completion, and leave the sync log as it was, so its Delete
// line is never applied.
TEST_F(RecoveryReplay, AFileWithABadHeaderIsDeletedWithoutEffect) {
    CreateItem("Alice/Contacts", "contact", {{"subject", "Ann"}});
    ASSERT_EQ(SyncAlice("Contacts"), Strings{});
    const auto log = LogOf("Alice/Contacts");
    {
        // The inner block closes the stream, so the bytes are written before processing reads the
        // file.
        std::ofstream out(RecoveryLogPath(), std::ios::binary);
        out << "Shop 00\r\nFolder 00\r\nDelete EID 00 UID 1\r\n";
    }
    ProcessRecoveryLog(host_->Session().get());
    EXPECT_FALSE(std::filesystem::exists(RecoveryLogPath()));
    EXPECT_NE(Log().find("Processing recovery log "), std::string::npos);
    EXPECT_EQ(Log().find("Recovery log processed."), std::string::npos);
    EXPECT_EQ(LogOf("Alice/Contacts"), log);
}

}  // namespace
}  // namespace fernlink::test
