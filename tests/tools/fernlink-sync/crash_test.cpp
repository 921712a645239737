// fernlink-sync killed where the server has changed and the sync log does not know it yet: the
// recovery log it leaves is replayed by the next run, and nothing ends up twice on either side.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "tests/tools/fernlink-sync/sync_cli_fixture.h"

namespace fernlink::test {
namespace {

constexpr int kKilled = 128 + 9;

class CrashRecovery : public SyncCliTest {
protected:
    void SetUp() override {
        SyncCliTest::SetUp();
        SetUpMailbox("alice", true);
    }

    std::filesystem::path DataFolder() const {
        return Root("alice") / "local" / "Corvane GroupWare";
    }
    std::filesystem::path RecoveryLog() const { return DataFolder() / "Recovery.log"; }
    std::string FileText(const std::filesystem::path& file) const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    SyncResult SyncContacts(const SyncProcess::Environment& env = {}) {
        return Sync("alice", {"--folder", PathOf("alice", "Contacts")}, env);
    }
    static SyncProcess::Environment KillAt(const std::string& point) {
        return {{"FERNLINK_SYNC_TEST_KILL", point}};
    }

    // Both sides hold exactly `expected` (each once) and the sync log pairs every item once.
    void ExpectSettled(const Strings& expected) {
        EXPECT_EQ(ExactlyOnce(Subjects("alice", "Contacts"), expected), "") << "in the store";
        EXPECT_EQ(ExactlyOnce(ServerSubjects("alice", "Contacts"), expected), "")
            << "on the server";
        EXPECT_EQ(LogInconsistency("alice", "Contacts"), "");
        EXPECT_FALSE(std::filesystem::exists(RecoveryLog()));
    }

    int InterruptDownloads(const Strings& items,
                           const std::function<void(SyncProcess&)>& interrupt);
    std::string errors_;  // standard error of the interrupted run
};

TEST_F(CrashRecovery, AKillAfterAnAppendUploadsNothingTwice) {
    const Strings items = Numbered("Contact", 5);
    CreateItems("alice", "Contacts", "contact", items);

    const SyncResult killed = SyncContacts(KillAt("append:3"));
    ASSERT_EQ(killed.Status, kKilled) << killed.Errors;
    const std::string recovery = FileText(RecoveryLog());
    EXPECT_EQ(recovery.rfind("Store ", 0), 0u) << recovery;
    EXPECT_EQ(std::count(recovery.begin(), recovery.end(), '\n'), 5) << recovery;  // 2 + 3 uploads
    // The sync log knows two of the three items on the server.
    EXPECT_EQ(SyncLog("alice", "Contacts").size(), 2u);

    const SyncResult next = SyncContacts();
    ASSERT_EQ(next.Status, 0) << next.Errors;
    EXPECT_NE(FileText(DataFolder() / "Fernlink.log").find("Recovery log processed."),
              std::string::npos);
    ExpectSettled(items);
}

TEST_F(CrashRecovery, AKillAfterAReplacementsDeletedFlagKeepsTheItem) {
    const Strings items = Numbered("Contact", 3);
    CreateItems("alice", "Contacts", "contact", items);
    ASSERT_EQ(SyncContacts().Status, 0);
    WithHost("alice", [&](outlook::Host& host) {
        ASSERT_TRUE(
            host.ChangeItem(PathOf("alice", "Contacts"), items[1], {{"body", "changed"}}).ok());
    });

    // The old message is flagged only once its replacement is on the server and in the log.
    const SyncResult killed = SyncContacts(KillAt("deleted:1"));
    ASSERT_EQ(killed.Status, kKilled) << killed.Errors;
    EXPECT_NE(FileText(RecoveryLog()).find("Upload EID "), std::string::npos);
    EXPECT_EQ(ExactlyOnce(ServerSubjects("alice", "Contacts"), items), "");

    const SyncResult next = SyncContacts();
    ASSERT_EQ(next.Status, 0) << next.Errors;
    ExpectSettled(items);
}

TEST_F(CrashRecovery, RandomKillsDuringALargeFolderLeaveEveryItemOnceOnEachSide) {
    std::random_device entropy;
    const unsigned seed =
        std::getenv("FL_CRASH_SEED") ? std::stoul(std::getenv("FL_CRASH_SEED")) : entropy();
    SCOPED_TRACE("replay with FL_CRASH_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };

    Strings expected = Numbered("Contact", 500);
    CreateItems("alice", "Contacts", "contact", expected);
    // First upload, killed after a random append.
    const int first = pick(1, 500);
    SCOPED_TRACE("first kill at append:" + std::to_string(first));
    ASSERT_EQ(SyncContacts(KillAt("append:" + std::to_string(first))).Status, kKilled);
    EXPECT_EQ(SyncUntilClean("alice", {"--folder", PathOf("alice", "Contacts")}, 3), 1);
    ExpectSettled(expected);

    // Rounds of changes on both sides, each run killed at a random replacement, deletion flag or
    // append.
    for (int round = 1; round <= 3 && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::shuffle(expected.begin(), expected.end(), random);
        const Strings changed(expected.begin(), expected.begin() + 10);
        const Strings deletedHere(expected.begin() + 10, expected.begin() + 15);
        const Strings deletedThere(expected.begin() + 15, expected.begin() + 20);
        const Strings added = Numbered("Server" + std::to_string(round), 5);
        WithHost("alice", [&](outlook::Host& host) {
            for (const auto& subject : changed)
                ASSERT_TRUE(host.ChangeItem(PathOf("alice", "Contacts"), subject,
                                            {{"body", "round " + std::to_string(round)}})
                                .ok());
            for (const auto& subject : deletedHere)
                ASSERT_TRUE(host.DeleteItem(PathOf("alice", "Contacts"), subject).ok());
        });
        DeleteOnServer("alice", "Contacts", deletedThere);
        AppendOnServer("alice", "Contacts", added);
        expected.erase(expected.begin() + 10, expected.begin() + 20);
        expected.insert(expected.end(), added.begin(), added.end());

        // Replacements flag one UID each, the local deletions one batch; appends are the
        // replacements' new messages.
        const bool atAppend = pick(0, 1) == 1;
        const std::string point = atAppend ? "append:" + std::to_string(pick(1, 10))
                                           : "deleted:" + std::to_string(pick(1, 11));
        SCOPED_TRACE("kill at " + point);
        ASSERT_EQ(SyncContacts(KillAt(point)).Status, kKilled);
        EXPECT_EQ(SyncUntilClean("alice", {"--folder", PathOf("alice", "Contacts")}, 3), 1);
        ExpectSettled(expected);
    }
}

// Runs the folder's synchronisation with `interrupt` called once ten downloads have begun; the
// exit status of the run, which must have fetched some of the messages and not all.
int CrashRecovery::InterruptDownloads(const Strings& items,
                                      const std::function<void(SyncProcess&)>& interrupt) {
    SyncProcess run({"--root", Root("alice").string(), "--password-stdin", "--progress", "--folder",
                     PathOf("alice", "Contacts")},
                    std::string(kAlicePassword) + "\n", {}, dir_.path());
    bool interrupted = false;
    while (auto line = run.ReadLine()) {
        if (!interrupted && line->starts_with("Downloading remote messages... 10 / ")) {
            interrupt(run);
            interrupted = true;
        }
    }
    const int status = run.Wait();
    EXPECT_TRUE(interrupted) << run.Output();
    errors_ = run.Errors();
    const Strings fetched = Subjects("alice", "Contacts");
    EXPECT_GE(fetched.size(), 9u);
    EXPECT_LT(fetched.size(), items.size());
    EXPECT_EQ(LogInconsistency("alice", "Contacts"), "");
    EXPECT_EQ(SyncLog("alice", "Contacts").size(), fetched.size());
    EXPECT_FALSE(std::filesystem::exists(RecoveryLog()));
    return status;
}

TEST_F(CrashRecovery, CtrlCDuringDownloadsStopsWithAConsistentLog) {
    const Strings items = Numbered("Mail", 120);
    ASSERT_EQ(SyncContacts().Status, 0);  // the folder on the server
    AppendOnServer("alice", "Contacts", items);

    EXPECT_EQ(InterruptDownloads(items, [](SyncProcess& run) { run.Signal(SIGINT); }), 130);
    EXPECT_NE(errors_.find("fernlink-sync: cancelled"), std::string::npos) << errors_;

    const SyncResult next = SyncContacts();
    ASSERT_EQ(next.Status, 0) << next.Errors;
    ExpectSettled(items);
}

TEST_F(CrashRecovery, AServerThatGoesAwayDuringDownloadsLeavesAConsistentLog) {
    const Strings items = Numbered("Mail", 120);
    ASSERT_EQ(SyncContacts().Status, 0);
    AppendOnServer("alice", "Contacts", items);

    EXPECT_EQ(InterruptDownloads(items, [&](SyncProcess&) { server_.Kill(); }), 1);
    EXPECT_NE(errors_.find("connection to the server was lost"), std::string::npos) << errors_;

    // The same data again, at the port the server has now.
    server_.Start();
    const SyncResult setup =
        Run({"setup", "--root", Root("alice").string(), "--store", StoreOf("alice"), "--host",
             "127.0.0.1", "--port", std::to_string(server_.Port()), "--login", "alice",
             "--remember-password", "--password-stdin"},
            std::string(kAlicePassword) + "\n");
    ASSERT_EQ(setup.Status, 0) << setup.Errors;
    const SyncResult next = SyncContacts();
    ASSERT_EQ(next.Status, 0) << next.Errors;
    ExpectSettled(items);
}

}  // namespace
}  // namespace fernlink::test
