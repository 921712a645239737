// Telling a damaged sync log stream from a whole one, in either form.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fernlink/sync/uSyncLogFormat.h"

namespace fernlink {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Four bytes of the value, lowest first: I32(2) is 02 00 00 00 and I32(-1) is FF FF FF FF.
Bytes I32(std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
            static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
}

// A positive count is followed by entries ending in a flags byte, and a negative one by entries
// without it, as I32(-1) then shortEntry. An empty stream or a zero count is whole. A cut count, a
// shortfall against the count, bytes after the last counted entry, or a negative length where an
// entry starts all mark damage.
TEST(SyncLogDamage, OnlyMissingEntriesOrTrailingBytesCountAsDamage) {
    const Bytes entry = Cat({I32(2), {'a', 'b'}, I32(5), I32(6), I32(9), {0x60}});
    const Bytes shortEntry = Cat({I32(2), {'a', 'b'}, I32(5), I32(6), I32(9)});
    struct Case {
        const char* name;
        Bytes stream;
        bool damaged;
    };
    const Case cases[] = {
        {"empty stream", {}, false},
        {"no entries", I32(0), false},
        {"whole long form", Cat({I32(2), entry, entry}), false},
        {"whole short form", Cat({I32(-1), shortEntry}), false},
        {"count cut short", {0x05, 0x00}, true},
        {"fewer entries than counted", Cat({I32(3), entry, entry}), true},
        {"noise after the entries", Cat({I32(1), entry, {0x17, 0x2A}}), true},
        {"noise inside an entry", Cat({I32(2), entry, I32(-7), entry}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseSyncLog(c.stream).Damaged, c.damaged);
    }
}

}  // namespace
}  // namespace fernlink
