#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/mapi/filetime.h"

namespace fernlink {

// One pair of the folder's sync log: an Outlook item and the server message it corresponds to.
struct TSyncEntry {
    std::string EntryID;     // the item's entry identifier; empty when the pair has no item now
    std::uint32_t UID = 0;   // the server message's UID
    mapi::FILETIME ModTime;  // the item's PR_LAST_MODIFICATION_TIME when both sides last agreed
    std::uint8_t Flags = 0;  // SYNC_PRIVATE, SYNC_PRIVATE_FULL

    friend bool operator==(const TSyncEntry&, const TSyncEntry&) = default;
};

using TSyncEntries = std::vector<TSyncEntry>;

// The stream layout, little-endian throughout: a signed 32-bit count (n > 0: n entries in the long
// form follow; -n: n entries in the short form), then per entry a signed 32-bit length L, L bytes
// of entry identifier, the ModTime (low, high) only when L > 0, the UID, and in the long form one
// flags byte. Writers always use the long form.

inline constexpr std::size_t kSyncLogCountSize = 4;

// The bytes of `entry` in the long form.
std::size_t SyncEntrySize(const TSyncEntry& entry);
// Appends `entry` in the long form. Throws std::length_error for an identifier that does not fit
// a signed 32-bit length.
void AppendSyncEntry(std::vector<std::uint8_t>& out, const TSyncEntry& entry);
// The count field of a log of `count` entries (long form). Throws std::length_error above 2^31-1.
std::vector<std::uint8_t> EncodeSyncLogCount(std::size_t count);
// A whole stream: count and entries in the long form.
std::vector<std::uint8_t> EncodeSyncLog(const TSyncEntries& entries);

// What a stream holds, as far as it can be trusted.
struct TSyncLogContent {
    TSyncEntries Entries;
    // Where each entry starts in the stream.
    std::vector<std::size_t> Offsets;
    // The count field; 0 when the stream is too short to hold one.
    std::int32_t Count = 0;
    // Bytes taken by the count and the entries read.
    std::size_t Used = 0;
    // The stream is exactly what EncodeSyncLog(Entries) gives: long form, every announced entry
    // present, nothing after them.
    bool Canonical = false;
    // Announced entries are missing or bytes follow them: the stream was damaged (a short-form
    // log written whole is not).
    bool Damaged = false;
};

// Reads a stream's bytes. Stops at the first entry that does not fit in the remaining bytes (a
// negative or too large length, a cut-off field) and keeps the entries before it; never allocates
// more than the bytes given can hold.
TSyncLogContent ParseSyncLog(std::span<const std::uint8_t> bytes);

}  // namespace fernlink
