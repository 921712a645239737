#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fernlink/imap/uObjectsProgress.h"
#include "platform/mapi/imsg_store.h"

namespace fernlink {

// One stored timed synchronisation of a store: a folder and its interval. The sync manager keeps
// its own list (with the store and the next run) and reads and writes it through these.
struct TTimedSyncRecord {
    std::string FolderEntryID;
    std::int32_t Minutes = 0;

    friend bool operator==(const TTimedSyncRecord&, const TTimedSyncRecord&) = default;
};

using TTimedSyncRecords = std::vector<TTimedSyncRecord>;

// The store's timed synchronisations (PR_TIMED_SYNC_ENTRYIDS with PR_TIMED_SYNC_MINUTES of the
// TimedFolderSync message), in stored order; empty unless both are present with equal counts.
TTimedSyncRecords ReadTimedSyncList(mapi::IMsgStore* store, TProgress* progress);

// Stores `list` in order (an empty list deletes both properties) and saves the message kept open
// for writing. When a property cannot be set nothing is saved. False on any failure.
[[nodiscard]] bool WriteTimedSyncList(mapi::IMsgStore* store, const TTimedSyncRecords& list,
                                      TProgress* progress);

}  // namespace fernlink
