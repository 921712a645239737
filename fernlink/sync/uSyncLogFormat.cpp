/*
 * Encodes and decodes the sync log byte layout. Writers build the long form entry by entry with
 * PutU32 and CheckedLength. ParseSyncLog reads either form and bounds every read by the bytes
 * left. It reports how far it could trust the bytes through Used, Damaged and Canonical, so
 * callers can tell a whole log from a cut-off one.
 */
#include "fernlink/sync/uSyncLogFormat.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace fernlink {
namespace {

constexpr std::size_t kLengthSize = 4;
constexpr std::size_t kModTimeSize = 8;
constexpr std::size_t kUidSize = 4;
constexpr std::size_t kFlagsSize = 1;
// An entry with an empty identifier: length and UID, plus the flags byte in the long form.
constexpr std::size_t kSmallestShortEntry = kLengthSize + kUidSize;

// Little-endian: 0x01020304 is pushed as 04 03 02 01.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t GetU32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Lengths and counts are read back as signed 32-bit values, so anything above 2^31-1 would read as
// negative; it throws instead.
std::uint32_t CheckedLength(std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error("sync log field longer than a signed 32-bit length");
    }
    return static_cast<std::uint32_t>(size);
}

}  // namespace

// E.g. a 10-byte identifier takes 4 + 10 + 8 + 4 + 1 = 27 bytes; an empty one skips the time and
// takes 9.
std::size_t SyncEntrySize(const TSyncEntry& entry) {
    std::size_t size = kLengthSize + entry.EntryID.size() + kUidSize + kFlagsSize;
    if (!entry.EntryID.empty()) size += kModTimeSize;
    return size;
}

void AppendSyncEntry(std::vector<std::uint8_t>& out, const TSyncEntry& entry) {
    PutU32(out, CheckedLength(entry.EntryID.size()));
    out.insert(out.end(), entry.EntryID.begin(), entry.EntryID.end());
    if (!entry.EntryID.empty()) {
        PutU32(out, entry.ModTime.dwLowDateTime);
        PutU32(out, entry.ModTime.dwHighDateTime);
    }
    PutU32(out, entry.UID);
    out.push_back(entry.Flags);
}

std::vector<std::uint8_t> EncodeSyncLogCount(std::size_t count) {
    std::vector<std::uint8_t> out;
    PutU32(out, CheckedLength(count));
    return out;
}

std::vector<std::uint8_t> EncodeSyncLog(const TSyncEntries& entries) {
    std::vector<std::uint8_t> out = EncodeSyncLogCount(entries.size());
    // Sizes every entry first so the single reserve avoids regrowth during encoding.
    std::size_t size = out.size();
    for (const auto& entry : entries)
        size += SyncEntrySize(entry);
    out.reserve(size);
    for (const auto& entry : entries)
        AppendSyncEntry(out, entry);
    return out;
}

TSyncLogContent ParseSyncLog(std::span<const std::uint8_t> bytes) {
    TSyncLogContent content;
    // Empty input is a log with no entries; 1 to 3 bytes cannot hold the count and count as
    // damage.
    if (bytes.size() < kSyncLogCountSize) {
        content.Damaged = !bytes.empty();
        return content;
    }
    content.Count = static_cast<std::int32_t>(GetU32(bytes, 0));
    const bool long_form = content.Count > 0;
    // Negating INT32_MIN would overflow; as a 64-bit magnitude it is simply too many to fit.
    const std::uint64_t announced =
        content.Count < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(content.Count))
                          : static_cast<std::uint64_t>(content.Count);
    std::size_t at = kSyncLogCountSize;
    // The count is outside input: reserve no more than the bytes could possibly hold.
    const std::size_t smallest = kSmallestShortEntry + (long_form ? kFlagsSize : 0);
    // E.g. 20 bytes after the count in the long form hold at most 20 / 9 = 2 entries, so a count
    // of a million reserves only 2.
    const auto room = static_cast<std::uint64_t>((bytes.size() - at) / smallest);
    content.Entries.reserve(static_cast<std::size_t>(std::min(announced, room)));
    content.Offsets.reserve(content.Entries.capacity());

    for (std::uint64_t i = 0; i < announced; ++i) {
        const std::size_t left = bytes.size() - at;
        if (left < kLengthSize) break;
        const auto length = static_cast<std::int32_t>(GetU32(bytes, at));
        if (length < 0) break;
        const auto id_size = static_cast<std::size_t>(length);
        std::size_t need = kLengthSize + kUidSize + (long_form ? kFlagsSize : 0);
        if (id_size > 0) need += kModTimeSize;
        // id_size is checked against left before subtracting, so left - id_size cannot wrap; e.g.
        // 12 bytes left with L = 10 leaves 2, short of the 17 a long entry needs.
        if (id_size > left || need > left - id_size) break;

        TSyncEntry entry;
        std::size_t p = at + kLengthSize;
        entry.EntryID.assign(reinterpret_cast<const char*>(bytes.data() + p), id_size);
        p += id_size;
        if (id_size > 0) {
            entry.ModTime.dwLowDateTime = GetU32(bytes, p);
            entry.ModTime.dwHighDateTime = GetU32(bytes, p + 4);
            p += kModTimeSize;
        }
        entry.UID = GetU32(bytes, p);
        p += kUidSize;
        if (long_form) entry.Flags = bytes[p++];
        content.Offsets.push_back(at);
        content.Entries.push_back(std::move(entry));
        at = p;
    }
    // Damaged when fewer entries than announced were read or trailing bytes remain; a whole
    // short-form log is undamaged but never Canonical, since writers only produce the long form.
    content.Used = at;
    content.Damaged = content.Entries.size() != announced || content.Used != bytes.size();
    content.Canonical = content.Count >= 0 && !content.Damaged;
    return content;
}

}  // namespace fernlink
