#pragma once

#include <optional>
#include <string>

#include "fernlink/sync/uSyncLogFormat.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imessage.h"

namespace fernlink {

// Appends the entries of the sync log held by `message` (its first attachment's
// PR_ATTACH_DATA_BIN) to `list`. No attachment, an empty stream or a failure to open anything
// adds nothing. A damaged stream gives the entries before the first one that does not fit.
void ReadSyncLog(mapi::IMessage* message, TSyncEntries& list);

// Replaces the sync log held by `message` with `list` (long form; the attachment is created on
// first write), commits the stream and saves the attachment and the message (kept open for
// writing). When the stream cannot be written, it is reverted, a line is logged and nothing is
// saved: the previous log stays as it was. False on any failure.
[[nodiscard]] bool WriteSyncLog(mapi::IMessage* message, const TSyncEntries& list);

// The PR_LAST_MODIFICATION_TIME of the folder's item `entryId` (opened with default access): the
// time a sync entry records for it. Nothing when the item does not open or has no such time.
std::optional<mapi::FILETIME> ItemModTime(mapi::IMAPIFolder* folder, const std::string& entryId);

}  // namespace fernlink
