// fernlink-sync stopped at every durable step of a mixed synchronisation, and at random moments,
// then resumed: the end state must be that of a run that was never stopped. Every item is once on
// each side, no edit is lost, and nothing is deleted that the user did not delete.
//
// One prepared state (about 200 items in three folders, changed on both sides) is saved once and
// put back before each case, so a case costs a stopped run and the runs that resume it.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/sync/uSyncHook.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "tests/tools/fernlink-sync/sync_cli_fixture.h"

namespace fernlink::test {
namespace {

namespace fs = std::filesystem;
using namespace mapi;

constexpr int kKilled = 128 + 9;
const std::string kShared = "user/bob/Notes";  // bob's folder as alice's store shows it

// What both sides hold: per folder, the subjects in Outlook and on the server (sorted), and what
// went to Deleted Items.
struct EndState {
    std::map<std::string, Strings> Local;
    std::map<std::string, Strings> Server;
    Strings Wastebasket;
    friend bool operator==(const EndState&, const EndState&) = default;
};

std::string Describe(const EndState& state) {
    std::string text;
    auto list = [&](const std::string& name, const Strings& items) {
        text += name + " (" + std::to_string(items.size()) + "):";
        for (const auto& item : items)
            text += " [" + item + "]";
        text += "\n";
    };
    for (const auto& [folder, items] : state.Local)
        list("local " + folder, items);
    for (const auto& [folder, items] : state.Server)
        list("server " + folder, items);
    list("Deleted Items", state.Wastebasket);
    return text;
}

class KillCampaign : public SyncCliTest {
protected:
    void SetUp() override {
        SyncCliTest::SetUp();
        Prepare();
        if (HasFatalFailure()) return;
        Save();
    }

    // The end state of a run never stopped, from the prepared state; it settles in one run.
    void MakeReference() {
        const auto start = std::chrono::steady_clock::now();
        const SyncResult first = SyncAlice();
        referenceTime_ = std::chrono::steady_clock::now() - start;
        ASSERT_NE(first.Status, kKilled) << first.Errors;
        reference_ = Capture();
        (void)SyncAlice();
        ASSERT_EQ(Capture(), reference_) << Describe(reference_);
        CheckReference();
    }

    // The whole store, or (`contactsOnly_`) its contacts folder, which holds most of the changes.
    SyncResult SyncAlice(const SyncProcess::Environment& env = {}) {
        return Sync("alice", Arguments(), env);
    }
    std::vector<std::string> Arguments() const {
        return contactsOnly_ ? std::vector<std::string>{"--folder", PathOf("alice", "Contacts")}
                             : std::vector<std::string>{};
    }

    // alice's store with 150 contacts, 10 tasks and 40 notes of bob's she may change, all
    // synchronised; then changes of every kind on both sides.
    void Prepare() {
        SetUpMailbox("alice", true);
        server_.AddMailbox("bob", "Notes", "IPF.StickyNote");
        Grant("bob", "Notes", "alice", "lrswid");
        AppendOnServer("bob", "Notes", Numbered("Note", 40));
        CreateItems("alice", "Contacts", "contact", Numbered("Contact", 150));
        CreateItems("alice", "Tasks", "task", Numbered("Task", 10));
        const SyncResult first = SyncAlice();
        ASSERT_EQ(first.Status, 0) << first.Errors;
        ASSERT_EQ(Subjects("alice", kShared).size(), 40u);

        WithHost("alice", [&](outlook::Host& host) {
            const std::string contacts = PathOf("alice", "Contacts");
            // Edited (5 of them deleted on the server too: a conflict), deleted, new.
            for (const auto& subject : Numbered("Contact", 20, 1))
                ASSERT_TRUE(
                    host.ChangeItem(contacts, subject, {{"subject", subject + " edited"}}).ok());
            for (const auto& subject : Numbered("Contact", 15, 21))
                ASSERT_TRUE(host.DeleteItem(contacts, subject).ok());
            for (const auto& subject : Numbered("Added", 15))
                ASSERT_TRUE(host.CreateItem(contacts, "contact", {{"subject", subject}}).ok());
            // Without the insert right (below) these changes and additions go to Deleted Items
            // and bob's originals stay.
            const std::string shared = PathOf("alice", kShared);
            for (const auto& subject : Numbered("Note", 5, 1))
                ASSERT_TRUE(
                    host.ChangeItem(shared, subject, {{"subject", subject + " edited"}}).ok());
            for (const auto& subject : Numbered("Mine", 3))
                ASSERT_TRUE(host.CreateItem(shared, "note", {{"subject", subject}}).ok());
            // The mailbox was recreated: its UIDVALIDITY is not the one stored.
            com::Ptr<IMsgStore> store;
            com::Ptr<IMAPIFolder> tasks;
            ASSERT_TRUE(host.OpenFolder(PathOf("alice", "Tasks"), store, tasks).ok());
            PropValue validity;
            ASSERT_EQ(HrGetOneProp(tasks.get(), PR_SYNC_UIDVALIDITY, validity), S_OK);
            ASSERT_EQ(HrSetOneProp(tasks.get(),
                                   LongProp(PR_SYNC_UIDVALIDITY, *validity.As<std::int32_t>() + 1)),
                      S_OK);
        });
        // Elsewhere: deleted (5 of them edited by alice), edited (a new message for an old one),
        // added; bob withdraws alice's insert right and changes his folder.
        DeleteOnServer("alice", "Contacts", Numbered("Contact", 15, 16));
        DeleteOnServer("alice", "Contacts", Numbered("Contact", 5, 41));
        AppendOnServer("alice", "Contacts", Numbered("Contact", 5, 41));
        AppendOnServer("alice", "Contacts", Numbered("Server", 15));
        Grant("bob", "Notes", "alice", "lrswd");
        DeleteOnServer("bob", "Notes", Numbered("Note", 5, 36));
        AppendOnServer("bob", "Notes", Numbered("Bob", 5));
    }

    // What the uninterrupted run must have done, so that the cases compare with a sound state.
    void CheckReference() {
        if (contactsOnly_) return CheckContacts();
        for (const auto& [folder, items] : reference_.Local) {
            SCOPED_TRACE(folder);
            EXPECT_EQ(ExactlyOnce(items, reference_.Server.at(folder)), "");
        }
        CheckContacts();
        const Strings& notes = reference_.Local.at(kShared);
        EXPECT_EQ(Has(notes, "Note 0001"), 1);  // bob's original came back
        EXPECT_EQ(Has(reference_.Wastebasket, "Note 0001 edited"), 1);
        EXPECT_EQ(Has(reference_.Wastebasket, "Mine 0001"), 1);
        EXPECT_EQ(Has(notes, "Bob 0001"), 1);
        EXPECT_EQ(reference_.Local.at("Tasks").size(), 10u);
    }
    static long Has(const Strings& items, const std::string& subject) {
        return std::count(items.begin(), items.end(), subject);
    }
    void CheckContacts() {
        const Strings& contacts = reference_.Local.at("Contacts");
        EXPECT_EQ(ExactlyOnce(contacts, reference_.Server.at("Contacts")), "");
        auto has = Has;
        EXPECT_EQ(has(contacts, "Contact 0001 edited"), 1);
        EXPECT_EQ(has(contacts, "Contact 0001"), 0);
        EXPECT_EQ(has(contacts, "Contact 0016 edited"), 0);  // conflict: kept in Deleted Items
        EXPECT_EQ(has(reference_.Wastebasket, "Contact 0016 edited"), 1);
        EXPECT_EQ(has(contacts, "Contact 0021"), 0);
        EXPECT_EQ(has(contacts, "Added 0001"), 1);
        EXPECT_EQ(has(contacts, "Server 0001"), 1);
        EXPECT_EQ(has(contacts, "Contact 0041"), 1);
    }

    // Both sides, and the consistency of alice's sync logs, with one host and one connection per
    // mailbox.
    EndState Capture(std::string* inconsistency = nullptr) {
        EndState state;
        const std::vector<std::string> folders =
            contactsOnly_ ? std::vector<std::string>{"Contacts"}
                          : std::vector<std::string>{"Contacts", "Tasks", kShared};
        WithHost("alice", [&](outlook::Host& host) {
            for (const std::string& folder : folders) {
                state.Local[folder] = SubjectsIn(host, PathOf("alice", folder));
                if (inconsistency) {
                    const std::string problems = LogInconsistencyIn(host, PathOf("alice", folder));
                    if (!problems.empty()) *inconsistency += folder + ": " + problems;
                }
            }
            state.Wastebasket = SubjectsIn(host, PathOf("alice", "Deleted Items"));
        });
        for (const std::string& folder : folders) {
            state.Server[folder] = folder == kShared ? ServerSubjects("bob", "Notes")
                                                     : ServerSubjects("alice", folder);
        }
        return state;
    }

    // The prepared state of the server and of alice's desktop, kept aside.
    void Save() {
        server_.Stop();
        fs::copy(server_.DataDir(), dir_ / "saved-server", fs::copy_options::recursive);
        fs::copy(Root("alice"), dir_ / "saved-alice", fs::copy_options::recursive);
        server_.Start();
        PointAliceAtTheServer();
    }

    void Restore() {
        server_.Stop();
        fs::remove_all(server_.DataDir());
        fs::copy(dir_ / "saved-server", server_.DataDir(), fs::copy_options::recursive);
        fs::remove_all(Root("alice"));
        fs::copy(dir_ / "saved-alice", Root("alice"), fs::copy_options::recursive);
        server_.Start();
        PointAliceAtTheServer();
    }

    // The server listens at a new port after each start.
    void PointAliceAtTheServer() {
        WithHost("alice", [&](outlook::Host& host) {
            com::Ptr<IMsgStore> store;
            com::Ptr<IMAPIFolder> top;
            ASSERT_TRUE(host.OpenFolder(StoreOf("alice"), store, top).ok());
            com::Ptr<IMAPIFolder> root;
            ASSERT_EQ(OpenRootFolder(store.get(), MAPI_MODIFY, root), S_OK);
            TStoreAccount account;
            ASSERT_EQ(ReadStoreAccount(root.get(), account), S_OK);
            account.Port = server_.Port();
            ASSERT_EQ(WriteStoreAccount(root.get(), account), S_OK);
        });
    }

    // After a stopped run: resumes, and compares with the reference (a second resuming run is
    // allowed where the first leaves work it could not know of, such as a flagged message).
    void ResumeAndCompare(const std::string& what) {
        SCOPED_TRACE(what);
        const SyncResult resumed = SyncAlice();
        ASSERT_NE(resumed.Status, kKilled);
        std::string inconsistency;
        EndState state = Capture(&inconsistency);
        if (state != reference_ || !inconsistency.empty()) {
            (void)SyncAlice();
            inconsistency.clear();
            state = Capture(&inconsistency);
        }
        EXPECT_EQ(state, reference_) << "got:\n"
                                     << Describe(state) << "expected:\n"
                                     << Describe(reference_);
        EXPECT_EQ(inconsistency, "");
    }

    bool contactsOnly_ = false;
    EndState reference_;
    std::chrono::steady_clock::duration referenceTime_{};
};

TEST_F(KillCampaign, EveryKillPointResumesToTheUninterruptedEndState) {
    MakeReference();
    // Each point the first time it is reached, and some again in a later folder or item.
    std::vector<std::string> cases;
    for (int i = 0; i < kSyncHookPointCount; ++i)
        cases.push_back(std::string(SyncHookPointName(SyncHookPointAt(i))) + ":1");
    for (const char* point : {"append-answered:9", "store-saved:12", "before-local-delete:2"})
        cases.push_back(point);
    int killed = 0;
    for (const auto& point : cases) {
        if (HasFatalFailure()) return;
        SCOPED_TRACE("killed at " + point);
        Restore();
        const SyncResult stopped = SyncAlice({{"FERNLINK_SYNC_TEST_KILL", point}});
        if (stopped.Status == kKilled) ++killed;
        ResumeAndCompare(point);
    }
    // Every point of the list is reached by this scenario.
    EXPECT_EQ(killed, static_cast<int>(cases.size()));
}

TEST_F(KillCampaign, RandomKillsResumeToTheUninterruptedEndState) {
    std::random_device entropy;
    const unsigned seed =
        std::getenv("FL_CRASH_SEED") ? std::stoul(std::getenv("FL_CRASH_SEED")) : entropy();
    SCOPED_TRACE("replay with FL_CRASH_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    // The contacts folder alone, so that fifty runs stay cheap; it has every kind of change but
    // the rights and the recreated mailbox, which the kill points cover.
    contactsOnly_ = true;
    MakeReference();
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(referenceTime_);
    for (int run = 1; run <= 50 && !HasFatalFailure(); ++run) {
        const auto delay = std::chrono::microseconds(
            std::uniform_int_distribution<std::int64_t>(0, span.count())(random));
        SCOPED_TRACE("run " + std::to_string(run) + ", killed after " +
                     std::to_string(delay.count()) + " us");
        Restore();
        std::vector<std::string> args = {"--root", Root("alice").string(), "--password-stdin"};
        for (const auto& more : Arguments())
            args.push_back(more);
        SyncProcess process(args, std::string(kAlicePassword) + "\n", {}, dir_.path());
        std::this_thread::sleep_for(delay);
        process.Signal(SIGKILL);
        (void)process.Wait();
        ResumeAndCompare("run " + std::to_string(run));
    }
}

}  // namespace
}  // namespace fernlink::test
