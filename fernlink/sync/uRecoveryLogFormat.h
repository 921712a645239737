#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fernlink/sync/uSyncLogFormat.h"

namespace fernlink {

// The recovery log is plain text, one record per line ended by CR LF:
//   "Store " + hex of the folder's store entry identifier
//   "Folder " + hex of the folder's entry identifier
//   then "Upload EID <hex> UID <uid>" or "Delete EID <hex> UID <uid>" lines.

// The two identifiers of the header.
struct TRecoveryHeader {
    std::string StoreID;
    std::string FolderID;
    friend bool operator==(const TRecoveryHeader&, const TRecoveryHeader&) = default;
};

enum class TRecoveryAction { Upload, Delete };

// One usable record: both values present and well formed.
struct TRecoveryRecord {
    TRecoveryAction Action = TRecoveryAction::Upload;
    std::string EntryID;
    std::uint32_t UID = 0;
    friend bool operator==(const TRecoveryRecord&, const TRecoveryRecord&) = default;
};

// The header lines of a log: `storeLine` must begin with "Store " and `folderLine` with "Folder "
// (case-sensitive), each followed by a hex identifier. Nothing when either does not.
std::optional<TRecoveryHeader> ParseRecoveryHeader(std::string_view storeLine,
                                                   std::string_view folderLine);

// A record line (without its line end). Nothing for a line that is neither an upload nor a delete
// line, lacks its identifier or UID, or holds a value that is damaged: an identifier that is not
// hex (or has an odd number of digits), a UID that is not an unsigned 32-bit decimal number or is
// 0.
std::optional<TRecoveryRecord> ParseRecoveryLine(std::string_view line);

// Splits a whole file into lines at LF, dropping a CR before it. A last line without a line end
// was cut off while it was written and is left out.
std::vector<std::string> SplitRecoveryLines(std::string_view text);

// The record lines as written by the synchronisation: "Upload EID " / "Delete EID " + hex +
// " UID " + uid.
std::string FormatUploadLine(std::string_view entryId, std::uint32_t uid);
std::string FormatDeleteLine(std::string_view entryId, std::uint32_t uid);

// Gives the current PR_LAST_MODIFICATION_TIME of the item with this entry identifier; nothing when
// the item does not open or the time cannot be read.
using TItemModTime = std::function<std::optional<mapi::FILETIME>(const std::string& entryId)>;

// Applies records to a sync log. Only the entries the log held before (its first `known`) are
// searched. An upload already paired with the same UID changes nothing; paired with another UID,
// that pairing is void (its identifier is cleared) and, when the item still exists, the new pair
// is appended. A delete clears the identifier of every known entry with that identifier and UID.
void ApplyRecoveryRecord(const TRecoveryRecord& record, TSyncEntries& log, std::size_t known,
                         const TItemModTime& modTime);

}  // namespace fernlink
