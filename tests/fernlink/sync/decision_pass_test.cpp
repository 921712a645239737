// The decision pass of a folder synchronisation: every row of its table, the batches of server
// deletions and the order of the first matching entries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fernlink/sync/uSyncDecision.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "platform/win/message_beep.h"
#include "platform/win/message_box.h"

namespace fernlink {
namespace {

using Strings = std::vector<std::string>;

// The text the pass reports when a changed item cannot be replaced on the server, whether it lacks
// the insert right or the delete right; a run reports it at most once.
constexpr const char* kNoChangePermission =
    "You do not have permission to change items.  Your changes have been moved to Deleted Items.";

// Stands in for the actions the pass calls: each FlagDeleted call is recorded as "flag " plus its
// UID set, so a test can compare the batches one by one, and Cancelled answers from a counter.
class RecordingActions : public TDecisionActions {
public:
    void FlagDeleted(const std::string& uidSet) override { calls.push_back("flag " + uidSet); }
    // The counter is raised before the comparison, so with cancelAfter = 1 the first query answers
    // false (1 > 1 fails) and the second answers true.
    bool Cancelled() override { return ++asked > cancelAfter; }

    Strings calls;
    int asked = 0;
    // Large enough that no run here asks that often, so by default a run is never cancelled.
    int cancelAfter = 1 << 30;
};

// Builds a FILETIME from a tick count; the rows give the local item time 100 (the entry's own
// time, unchanged) or 200 (changed since the last run).
constexpr mapi::FILETIME T(std::uint64_t ticks) {
    return mapi::FILETIME::FromTicks(ticks);
}

// One row of the decision table: a single log entry and what exists on each side go in, and the
// rewritten log, the lists left for transfer and the pass outputs are expected back.
struct Row {
    const char* name;
    TSyncEntry entry;         // the one log entry
    bool local;               // the item exists (entry's id) ...
    std::uint64_t localTime;  // ... with this modification time
    bool remote;              // the message exists (entry's UID)
    // By the rows that use them, the first three flags are the delete, insert and administer
    // rights; the test reads the fourth as UIDValidityChanged.
    TDecisionRights rights;
    // Expected:
    TSyncEntries log;
    bool uploads;    // the item stays in the local list
    bool downloads;  // the message stays in the remote list
    // Expected DeleteList and MoveList of the outcome (item ids), expected FlagDeleted calls, and
    // expected error texts in order.
    Strings deleted, moved, calls, errors;
};

// All three rights, with UIDVALIDITY unchanged; kChangedValidity adds the changed UIDVALIDITY on
// top of all rights.
constexpr TDecisionRights kAll{true, true, true, false};
constexpr TDecisionRights kDeleteInsert{true, true, false, false};
constexpr TDecisionRights kNone{false, false, false, false};
constexpr TDecisionRights kInsertOnly{false, true, false, false};
constexpr TDecisionRights kChangedValidity{true, true, true, true};

// Item "A" paired with UID 7 at time 100; the private variants differ only in their state flags,
// and kWithheld has no item id and a zero time.
const TSyncEntry kPlain{"A", 7, T(100), 0};
const TSyncEntry kPrivate{"A", 7, T(100), SYNC_PRIVATE};
const TSyncEntry kPrivateFull{"A", 7, T(100), SYNC_PRIVATE | SYNC_PRIVATE_FULL};
const TSyncEntry kWithheld{"", 7, T(0), SYNC_PRIVATE};

// The log form of a pair whose item was deleted in Outlook while its message was flagged on the
// server: the UID stays and the item id goes.
TSyncEntry Cleared(TSyncEntry e) {
    e.EntryID.clear();
    return e;
}

// A discarded entry leaves an empty expected log. Only "unchanged", "changed with both rights" and
// the never-imported private item without administer keep their entry unchanged, and only the
// Outlook deletion with delete right keeps it cleared.
const Row kRows[] = {
    {"gone on both sides", kPlain, false, 0, false, kAll, {}, false, false, {}, {}, {}, {}},
    {"private placeholder deleted locally, administer",
     kPrivate,
     false,
     0,
     true,
     kAll,
     {},
     false,
     true,
     {},
     {},
     {},
     {}},
    {"private placeholder deleted locally, no administer",
     kPrivate,
     false,
     0,
     true,
     kDeleteInsert,
     {},
     false,
     true,
     {},
     {},
     {},
     {}},
    {"private item never imported stays unfetched",
     kWithheld,
     false,
     0,
     true,
     kDeleteInsert,
     {kWithheld},
     false,
     false,
     {},
     {},
     {},
     {}},
    {"private item never imported, administer now",
     kWithheld,
     false,
     0,
     true,
     kAll,
     {},
     false,
     true,
     {},
     {},
     {},
     {}},
    {"deleted in Outlook with delete right",
     kPlain,
     false,
     0,
     true,
     kAll,
     {Cleared(kPlain)},
     false,
     false,
     {},
     {},
     {"flag 7"},
     {}},
    {"deleted in Outlook without delete right",
     kPlain,
     false,
     0,
     true,
     kInsertOnly,
     {},
     false,
     true,
     {},
     {},
     {},
     {"You do not have permission to delete items."}},
    {"deleted on the server, unchanged in Outlook",
     kPlain,
     true,
     100,
     false,
     kAll,
     {},
     false,
     false,
     {"A"},
     {},
     {},
     {}},
    {"deleted on the server, changed in Outlook",
     kPlain,
     true,
     200,
     false,
     kAll,
     {},
     false,
     false,
     {},
     {"A"},
     {},
     {}},
    {"UIDVALIDITY changed, unchanged item",
     kPlain,
     true,
     100,
     true,
     kChangedValidity,
     {},
     false,
     true,
     {"A"},
     {},
     {},
     {}},
    {"private taken in full, administer lost",
     kPrivateFull,
     true,
     100,
     true,
     kDeleteInsert,
     {},
     false,
     true,
     {"A"},
     {},
     {},
     {}},
    {"private placeholder, administer gained",
     kPrivate,
     true,
     100,
     true,
     kAll,
     {},
     false,
     true,
     {"A"},
     {},
     {},
     {}},
    {"unchanged", kPlain, true, 100, true, kAll, {kPlain}, false, false, {}, {}, {}, {}},
    {"private placeholder changed locally",
     kPrivate,
     true,
     200,
     true,
     kDeleteInsert,
     {},
     false,
     true,
     {"A"},
     {},
     {},
     {}},
    {"changed with both rights",
     kPlain,
     true,
     200,
     true,
     kDeleteInsert,
     {kPlain},  // the old pair and message stay until the new message is on the server
     true,
     false,
     {},
     {},
     {},
     {}},
    {"changed without insert right",
     kPlain,
     true,
     200,
     true,
     TDecisionRights{true, false, false, false},
     {},
     false,
     true,
     {},
     {"A"},
     {},
     {kNoChangePermission}},
    {"changed without delete right",
     kPlain,
     true,
     200,
     true,
     kInsertOnly,
     {},
     false,
     true,
     {},
     {"A"},
     {},
     {kNoChangePermission}},
};

// Runs DecidesAsTheTableSays once per row of kRows.
class DecisionRow : public ::testing::TestWithParam<Row> {};

TEST_P(DecisionRow, DecidesAsTheTableSays) {
    const Row& row = GetParam();
    // The log starts with the row's entry alone, and each side also gets one entry the log does
    // not know, so that untouched entries can be seen to survive the pass.
    TSyncEntries log{row.entry};
    TLocalEntries local;
    // The item and the message use the entry's id "A" and UID 7, so they are what the entry pairs
    // with.
    if (row.local) local.push_back({"A", T(row.localTime)});
    local.push_back({"NEW", T(5)});  // an item the log does not know is always uploaded
    TRemoteEntries remote;
    if (row.remote) remote.push_back({7, REMOTE_READ});
    remote.push_back({99, REMOTE_READ});  // likewise a message it does not know is downloaded

    RecordingActions actions;
    Strings errors;
    TRunNotices notices;
    // The pass changes its lists in place: the log is rewritten, and local and remote keep only
    // the items to upload and the messages to download.
    const auto outcome = RunDecisionPass(log, local, remote, row.rights, actions, errors, notices);

    EXPECT_EQ(log, row.log);
    TLocalEntries expectLocal;
    if (row.uploads) expectLocal.push_back({"A", T(row.localTime)});
    expectLocal.push_back({"NEW", T(5)});
    EXPECT_EQ(local, expectLocal);
    TRemoteEntries expectRemote;
    if (row.downloads) expectRemote.push_back({7, REMOTE_READ});
    expectRemote.push_back({99, REMOTE_READ});
    EXPECT_EQ(remote, expectRemote);
    // Items to delete from Outlook, and items to move away because they changed locally while
    // their message left the server.
    EXPECT_EQ(outcome.DeleteList, row.deleted);
    EXPECT_EQ(outcome.MoveList, row.moved);
    // Complete holds because RecordingActions never reports cancellation with its default limit.
    EXPECT_TRUE(outcome.Complete);
    // Every item removed from Outlook keeps its entry, for the log stored before the removal.
    EXPECT_EQ(outcome.Discarded.size(), row.deleted.size() + row.moved.size());
    for (const auto& entry : outcome.Discarded)
        EXPECT_EQ(entry, row.entry);
    // Only "changed with both rights" uploads, so only that row expects kPlain as a replacement:
    // the old pair that still names the message on the server.
    const bool replaced = row.uploads && row.local && row.remote && !row.rights.UIDValidityChanged;
    EXPECT_EQ(outcome.Replacements, replaced ? TSyncEntries{row.entry} : TSyncEntries{});
    EXPECT_EQ(actions.calls, row.calls);
    EXPECT_EQ(errors, row.errors);
}

// Test names may only hold letters, digits and '_', so every other character becomes '_'. For
// example, "changed, administer" would become "changed__administer".
INSTANTIATE_TEST_SUITE_P(Table, DecisionRow, ::testing::ValuesIn(kRows), [](const auto& info) {
    std::string name;
    for (char c : std::string(info.param.name)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
});

// There are 120 entries whose messages remain but whose items are gone from Outlook, so with every
// right each UID is flagged. 120 splits into calls of 50, 50 and 20 UIDs.
TEST(DecisionPass, DeletionsGoOutInBatchesOfFifty) {
    TSyncEntries log;
    TRemoteEntries remote;
    for (std::uint32_t uid = 1; uid <= 120; ++uid) {
        log.push_back({"id" + std::to_string(uid), uid, T(1), 0});
        remote.push_back({uid, REMOTE_READ});
    }
    TLocalEntries local;
    RecordingActions actions;
    Strings errors;
    TRunNotices notices;
    (void)RunDecisionPass(log, local, remote, kAll, actions, errors, notices);

    ASSERT_EQ(actions.calls.size(), 3u);
    // The pass runs from the last entry to the first.
    std::string first = "flag ";
    // Builds "flag 120,119,...,71": a comma follows each UID but the last one, 71.
    for (std::uint32_t uid = 120; uid > 70; --uid)
        first += std::to_string(uid) + (uid > 71 ? "," : "");
    EXPECT_EQ(actions.calls[0], first);
    // The middle batch holds UIDs 70 down to 21, which is 50 UIDs and 49 commas.
    EXPECT_EQ(std::count(actions.calls[1].begin(), actions.calls[1].end(), ','), 49);
    EXPECT_EQ(actions.calls[2], "flag 20,19,18,17,16,15,14,13,12,11,10,9,8,7,6,5,4,3,2,1");
    // Every message was decided, and every entry stays in the log with its item id cleared.
    EXPECT_TRUE(remote.empty());
    EXPECT_EQ(log.size(), 120u);
}

// Without rights, UIDs 3 and 4 are changed locally (time 2 against 1) and UIDs 1 and 2 are deleted
// in Outlook. Each text appears once, the change text first because the pass reaches 4 and 3
// before 2 and 1.
TEST(DecisionPass, PermissionTextsComeOncePerRun) {
    TSyncEntries log;
    TLocalEntries local;
    TRemoteEntries remote;
    for (std::uint32_t uid = 1; uid <= 4; ++uid) {
        remote.push_back({uid, REMOTE_READ});
        const std::string id = "id" + std::to_string(uid);
        log.push_back({id, uid, T(1), 0});
        if (uid > 2) local.push_back({id, T(2)});  // two changed, two deleted in Outlook
    }
    RecordingActions actions;
    Strings errors;
    TRunNotices notices;
    (void)RunDecisionPass(log, local, remote, kNone, actions, errors, notices);
    EXPECT_EQ(errors,
              (Strings{kNoChangePermission, "You do not have permission to delete items."}));
    // Nothing could be changed on the server, so all four messages are still to be downloaded.
    EXPECT_EQ(remote.size(), 4u);
}

TEST(DecisionPass, EachEntryMatchesTheFirstRemainingDuplicate) {
    // Two log entries naming the same item and the same UID: the first match is consumed by the
    // later entry (the pass runs backwards), the earlier one then finds nothing left.
    TSyncEntries log{{"A", 5, T(1), 0}, {"A", 5, T(1), 0}};
    TLocalEntries local{{"A", T(1)}};
    TRemoteEntries remote{{5, REMOTE_READ}};
    RecordingActions actions;
    Strings errors;
    TRunNotices notices;
    (void)RunDecisionPass(log, local, remote, kAll, actions, errors, notices);
    // The later entry found the item and message unchanged and kept its pair. The earlier one
    // found neither side left and was dropped like "gone on both sides".
    EXPECT_EQ(log, (TSyncEntries{{"A", 5, T(1), 0}}));
    EXPECT_TRUE(local.empty());
    EXPECT_TRUE(remote.empty());
}

// With cancelAfter = 1, the second Cancelled query reports cancellation. Since both C and B are
// expected to be decided, the pass finishes the entry during which it sees cancellation and stops
// before A.
TEST(DecisionPass, CancellingStopsAfterTheEntryInHand) {
    TSyncEntries log{{"A", 1, T(1), 0}, {"B", 2, T(1), 0}, {"C", 3, T(1), 0}};
    TLocalEntries local;
    TRemoteEntries remote{{1, 1}, {2, 1}, {3, 1}};
    RecordingActions actions;
    actions.cancelAfter = 1;
    Strings errors;
    TRunNotices notices;
    // The beep provider is swapped for a recorder during the run and restored straight after, so
    // the beep can be checked and later tests get the old provider back.
    auto beeps = std::make_shared<win::RecordedBeeps>();
    const auto previous = win::SetBeepProvider(beeps);
    const auto outcome = RunDecisionPass(log, local, remote, kAll, actions, errors, notices);
    win::SetBeepProvider(previous);
    // C and B were decided (deleted in Outlook), A was not reached; the batch still goes out.
    EXPECT_EQ(actions.calls, (Strings{"flag 3,2"}));
    EXPECT_FALSE(outcome.Complete);  // the UIDVALIDITY of this server is not for A's pair yet
    // A's message is still listed, since no decision was made for it.
    EXPECT_EQ(remote, (TRemoteEntries{{1, 1}}));
    // The cancelled run beeps exactly once, with MB_OK.
    EXPECT_EQ(beeps->Beeps(), std::vector<win::UINT>{win::MB_OK});
}

}  // namespace
}  // namespace fernlink
