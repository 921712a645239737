#include "platform/mime/priority.h"

#include <gtest/gtest.h>

namespace mime {
namespace {

TEST(ParsePriority, FollowsTheWordsAndTheNumberScale) {
    struct Case {
        const char* value;
        MessagePriority expected;
    };
    const Case cases[] = {
        {"urgent", MessagePriority::High},
        {"URGENT", MessagePriority::High},
        {"very Urgent indeed", MessagePriority::High},
        {"non-priority", MessagePriority::Low},
        {"Non-Priority", MessagePriority::Low},
        // "non-urgent" contains "urgent" but means the opposite.
        {"non-urgent", MessagePriority::Low},
        {"normal", MessagePriority::Normal},
        {"1", MessagePriority::Highest},
        {"1 (Highest)", MessagePriority::Highest},
        {"  2\t(High)", MessagePriority::High},
        {"3", MessagePriority::Normal},
        {"4 (Low)", MessagePriority::Low},
        {"5 (Lowest)", MessagePriority::Lowest},
        {"05", MessagePriority::Lowest},
        {"0", MessagePriority::Normal},
        {"6", MessagePriority::Normal},
        {"1(Highest)", MessagePriority::Normal},
        {"-1", MessagePriority::Normal},
        {"99999999999999999999", MessagePriority::Normal},
        {"", MessagePriority::Normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ParsePriority(c.value), c.expected);
    }
}

}  // namespace
}  // namespace mime
