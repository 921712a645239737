// The guard against a folder emptied on one side wiping the other.

#include <gtest/gtest.h>

#include "fernlink/sync/uSyncDeletionGuard.h"

namespace fernlink {
namespace {

// A log entry with only an item id and a UID, default time and no flags; an empty id or UID 0
// makes a pair the guard does not count as known on that side.
TSyncEntry Pair(std::string item, std::uint32_t uid) {
    return TSyncEntry{std::move(item), uid, {}, 0};
}

// Doomed counts what the non-empty side would lose. The cases expect nothing when fewer than two
// entries would go, when one known entry survives on the emptied side, or when both sides are
// empty.
TEST(MassDeletion, OnlyItemsBothSidesKnewCount) {
    struct Case {
        const char* name;
        TSyncEntries log;
        TLocalEntries local;
        TRemoteEntries remote;
        TMassDeletion expected;
    };
    const TSyncEntries two = {Pair("a", 1), Pair("b", 2)};
    const TLocalEntries items = {{"a", {}}, {"b", {}}};
    const TRemoteEntries messages = {{1, REMOTE_READ}, {2, REMOTE_READ}};
    const Case cases[] = {
        {"nothing changed", two, items, messages, {}},
        {"server emptied", two, items, {}, {TEmptiedSide::Server, 2}},
        {"outlook emptied", two, {}, messages, {TEmptiedSide::Outlook, 2}},
        {"both emptied", two, {}, {}, {}},
        {"no history", {}, items, {}, {}},
        {"one item only", {Pair("a", 1)}, {{"a", {}}}, {}, {}},
        // Items the log does not know would be uploaded, not deleted.
        {"new items only", two, {{"x", {}}, {"y", {}}}, {}, {}},
        {"one known, one new", two, {{"a", {}}, {"y", {}}}, {}, {}},
        // Pairs on their way out (UID 0) and pairs without an item pair with nothing.
        {"leaving pairs",
         {Pair("a", 0), Pair("b", 0), Pair("", 1), Pair("", 2)},
         {},
         messages,
         {TEmptiedSide::Outlook, 2}},
        {"leaving items", {Pair("a", 0), Pair("b", 0)}, items, {}, {}},
        {"one message left", two, items, {{2, REMOTE_READ}}, {}},
    };
    // SCOPED_TRACE tags failures with the case name; only Emptied and Doomed are compared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TMassDeletion found = FindMassDeletion(c.log, c.local, c.remote);
        EXPECT_EQ(found.Emptied, c.expected.Emptied);
        EXPECT_EQ(found.Doomed, c.expected.Doomed);
    }
}

// The guard text is global state. nullopt turns the guard off, and a string turns it on and ends
// the refusal after "Nothing was changed; ". It is switched off again at the end so later tests
// start without it, and an empty TMassDeletion is never refused.
TEST(MassDeletion, RefusesOnlyWhenTheGuardIsOn) {
    const TMassDeletion server{TEmptiedSide::Server, 5};
    SetMassDeletionGuard(std::nullopt);
    EXPECT_FALSE(MassDeletionRefusal(server));
    SetMassDeletionGuard("use --force-delete.");
    const auto refusal = MassDeletionRefusal(server);
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("empty on the server"), std::string::npos) << *refusal;
    EXPECT_NE(refusal->find("all 5 of its items"), std::string::npos) << *refusal;
    EXPECT_NE(refusal->find("Nothing was changed; use --force-delete."), std::string::npos)
        << *refusal;
    EXPECT_FALSE(MassDeletionRefusal({}));
    SetMassDeletionGuard(std::nullopt);
}

}  // namespace
}  // namespace fernlink
