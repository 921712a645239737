/*
 * Reads and writes the text lines of the recovery log and merges its records into a folder's sync
 * log. The header lines become the store and folder identifiers, and each record line becomes a
 * TRecoveryRecord. Identifiers are written as hex and UIDs as decimal, and the format functions
 * write lines in the same shape the parser reads back. A file's text is split into lines first,
 * each line is parsed, and each record is then applied to the sync log.
 */
#include "fernlink/sync/uRecoveryLogFormat.h"

#include <charconv>

#include "fernlink/store/uUtilsHex.h"

namespace fernlink {

namespace {

constexpr std::string_view kStorePrefix = "Store ";
constexpr std::string_view kFolderPrefix = "Folder ";
constexpr std::string_view kUploadPrefix = "Upload ";
constexpr std::string_view kDeletePrefix = "Delete ";
constexpr std::string_view kEidKey = "EID ";
constexpr std::string_view kUidKey = "UID ";

// An even number of hex digits as bytes; a damaged identifier is no identifier at all, since a
// shortened one could match a different item.
std::optional<std::string> StrictHex(std::string_view text) {
    // Empty or odd-length text is refused before conversion, so "ABC" gives nothing rather than
    // one byte.
    if (text.empty() || text.size() % 2 != 0) return std::nullopt;
    return TryHexToBin(text);
}

// The text after the first occurrence of `key`, up to the next blank or the end.
std::optional<std::string_view> ValueAfter(std::string_view line, std::string_view key) {
    // The key may match anywhere in the line, so the two values may stand in either order. For
    // "Upload EID 0A1B UID 42", key "UID " gives "42" and key "EID " gives "0A1B", stopping at the
    // blank.
    const auto at = line.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(at + key.size());
    return rest.substr(0, rest.find(' '));
}

}  // namespace

std::optional<TRecoveryHeader> ParseRecoveryHeader(std::string_view storeLine,
                                                   std::string_view folderLine) {
    if (!storeLine.starts_with(kStorePrefix) || !folderLine.starts_with(kFolderPrefix)) {
        return std::nullopt;
    }
    // The whole remainder after the prefix must be hex, so any trailing text makes the header
    // unusable.
    auto store = StrictHex(storeLine.substr(kStorePrefix.size()));
    auto folder = StrictHex(folderLine.substr(kFolderPrefix.size()));
    if (!store || !folder) return std::nullopt;
    return TRecoveryHeader{std::move(*store), std::move(*folder)};
}

std::optional<TRecoveryRecord> ParseRecoveryLine(std::string_view line) {
    TRecoveryRecord record;
    if (line.starts_with(kUploadPrefix)) {
        record.Action = TRecoveryAction::Upload;
    } else if (line.starts_with(kDeletePrefix)) {
        record.Action = TRecoveryAction::Delete;
    } else {
        return std::nullopt;
    }
    const auto eid = ValueAfter(line, kEidKey);
    const auto uid = ValueAfter(line, kUidKey);
    if (!eid || !uid) return std::nullopt;
    auto bytes = StrictHex(*eid);
    if (!bytes) return std::nullopt;
    const char* end = uid->data() + uid->size();
    // This parses a decimal number into 32 bits. ec rejects an empty value, a leading sign and an
    // overflow such as "4294967296". The ptr check rejects trailing characters, as in "12x".
    auto [ptr, ec] = std::from_chars(uid->data(), end, record.UID);
    if (ec != std::errc() || ptr != end || record.UID == 0) return std::nullopt;
    record.EntryID = std::move(*bytes);
    return record;
}

std::vector<std::string> SplitRecoveryLines(std::string_view text) {
    std::vector<std::string> lines;
    // Each LF ends a line. For "A\r\n\r\nB" the result is "A" and an empty line, and "B" is
    // dropped because no LF follows it.
    std::size_t start = 0;
    for (;;) {
        const auto lf = text.find('\n', start);
        if (lf == std::string_view::npos) break;
        std::string_view line = text.substr(start, lf - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
        start = lf + 1;
    }
    return lines;
}

// No line end is added here; the caller appends CR LF.
std::string FormatUploadLine(std::string_view entryId, std::uint32_t uid) {
    return std::string(kUploadPrefix) + std::string(kEidKey) + BinToHex(entryId) + " " +
           std::string(kUidKey) + std::to_string(uid);
}

std::string FormatDeleteLine(std::string_view entryId, std::uint32_t uid) {
    return std::string(kDeletePrefix) + std::string(kEidKey) + BinToHex(entryId) + " " +
           std::string(kUidKey) + std::to_string(uid);
}

void ApplyRecoveryRecord(const TRecoveryRecord& record, TSyncEntries& log, std::size_t known,
                         const TItemModTime& modTime) {
    // Clamping keeps a count larger than the log from reading past its end.
    known = std::min(known, log.size());
    if (record.Action == TRecoveryAction::Delete) {
        // Identifier and UID must both match, so an entry paired with another UID keeps its
        // identifier. Clearing instead of erasing keeps every position in place.
        for (std::size_t i = 0; i < known; ++i) {
            if (log[i].EntryID == record.EntryID && log[i].UID == record.UID)
                log[i].EntryID.clear();
        }
        return;
    }
    // Only the first known entry with this identifier is looked at. For record UID 7, an entry
    // with UID 7 means the upload is already recorded, and an entry with UID 5 is cleared and the
    // search stops.
    for (std::size_t i = 0; i < known; ++i) {
        if (log[i].EntryID != record.EntryID) continue;
        if (log[i].UID == record.UID) return;  // the log already knows this upload
        log[i].EntryID.clear();
        break;
    }
    // Without a callback, or when the time cannot be read, nothing is appended, although a pairing
    // cleared above stays cleared.
    const auto time = modTime ? modTime(record.EntryID) : std::nullopt;
    if (!time) return;
    TSyncEntry entry;
    entry.EntryID = record.EntryID;
    entry.UID = record.UID;
    entry.ModTime = *time;
    // The new entry lands after the first `known` entries, so records applied later with the same
    // `known` do not search it.
    log.push_back(std::move(entry));
}

}  // namespace fernlink
