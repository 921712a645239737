#include "platform/cclient/message_cache.h"

#include <gtest/gtest.h>

namespace cclient {
namespace {

TEST(MessageCache, FollowsExistsAndExpunge) {
    MessageCache cache;
    cache.Reset(3);
    for (uint32_t n = 1; n <= 3; ++n)
        cache.SetUid(n, n * 10);
    EXPECT_EQ(cache.Get(0), nullptr);
    EXPECT_EQ(cache.Get(4), nullptr);

    CCELT* third = cache.Get(3);
    ASSERT_TRUE(cache.Expunge(2));
    EXPECT_EQ(cache.count(), 2u);
    // The element keeps its address and moves down one number.
    EXPECT_EQ(cache.Get(2), third);
    EXPECT_EQ(third->msgno, 2u);
    EXPECT_EQ(third->uid, 30u);
    EXPECT_FALSE(cache.Expunge(3));

    cache.SetCount(4);
    EXPECT_EQ(cache.Get(4)->uid, 0u);  // new messages are unknown until fetched
    EXPECT_EQ(cache.Get(4)->msgno, 4u);
    cache.Reset(1);
    EXPECT_EQ(cache.Get(1)->uid, 0u);
}

TEST(MessageCache, FlagsFromFetchAndFromSilentStores) {
    MessageCache cache;
    cache.Reset(4);
    for (uint32_t n = 1; n <= 4; ++n)
        cache.SetUid(n, 100 + n);
    cache.SetFlags(1, {"\\Seen", "\\DELETED", "$Keyword"});
    EXPECT_EQ(cache.Get(1)->seen, 1);
    EXPECT_EQ(cache.Get(1)->deleted, 1);
    cache.SetFlags(1, {"\\Flagged"});  // a FETCH FLAGS lists every flag: the others went away
    EXPECT_EQ(cache.Get(1)->seen, 0);
    EXPECT_EQ(cache.Get(1)->flagged, 1);

    cache.ChangeFlags(ParseSequenceSet("102:103").value(), true, {"\\Deleted"}, true);
    EXPECT_EQ(cache.Get(2)->deleted, 1);
    EXPECT_EQ(cache.Get(3)->deleted, 1);
    EXPECT_EQ(cache.Get(4)->deleted, 0);
    cache.ChangeFlags(ParseSequenceSet("*").value(), true, {"\\Seen"}, true);
    EXPECT_EQ(cache.Get(4)->seen, 1);
    EXPECT_EQ(cache.Get(3)->seen, 0);
    cache.ChangeFlags(ParseSequenceSet("1:*").value(), false, {"\\Deleted"}, false);
    for (uint32_t n = 1; n <= 4; ++n)
        EXPECT_EQ(cache.Get(n)->deleted, 0) << n;
}

// A count the server announces holds no memory; only what it then says of messages does.
TEST(MessageCache, AnnouncedCountCostsNothing) {
    MessageCache cache;
    cache.Reset(0);
    cache.SetCount(4000000000u);
    EXPECT_EQ(cache.count(), 4000000000u);
    EXPECT_EQ(cache.known(), 0u);
    EXPECT_EQ(cache.Get(3999999999u)->uid, 0u);
    EXPECT_EQ(cache.known(), 0u);  // asking is not being told
    cache.SetUid(3999999999u, 7);
    cache.SetUid(5, 5);
    EXPECT_EQ(cache.known(), 2u);
    ASSERT_TRUE(cache.Expunge(4));
    EXPECT_EQ(cache.Get(4)->uid, 5u);
    EXPECT_EQ(cache.Get(3999999998u)->uid, 7u);
    EXPECT_EQ(cache.Get(3999999998u)->msgno, 3999999998u);
    cache.SetCount(10);  // fewer: what lay beyond is gone
    EXPECT_EQ(cache.known(), 1u);
}

}  // namespace
}  // namespace cclient
