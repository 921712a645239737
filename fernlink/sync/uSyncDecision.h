#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fernlink/sync/uSyncLogFormat.h"
#include "fernlink/sync/uSyncMessageLists.h"

namespace fernlink {

// What the user may do on the server folder, and whether its UIDVALIDITY changed since the last
// run (every logged pair then counts as gone on the server).
struct TDecisionRights {
    bool MayDelete = false;
    bool MayInsert = false;
    bool MayAdminister = false;
    bool UIDValidityChanged = false;
};

// The server side effects of the decision pass, made as they are decided.
class TDecisionActions {
public:
    virtual ~TDecisionActions() = default;
    // Flags the messages of a comma-separated UID set \Deleted.
    virtual void FlagDeleted(const std::string& uidSet) = 0;
    // Called before the old message of a replaced item is flagged, with the pair being replaced,
    // so that a crash between the two leaves a state the recovery log repairs.
    virtual void ReplacementStarting(const TSyncEntry& entry) = 0;
    // Asked after each entry; true stops the pass.
    virtual bool Cancelled() = 0;
};

// Once-per-run flags for the texts of the run.
struct TRunNotices {
    bool DeleteDenied = false;
    bool ChangeDenied = false;
    bool AddDenied = false;
    bool UploadError = false;
};

// What the pass leaves to do.
struct TDecisionOutcome {
    std::vector<std::string> DeleteList;  // Outlook items to delete
    std::vector<std::string> MoveList;    // Outlook items to move to Deleted Items
};

// Server deletions are sent in batches of this many UIDs.
inline constexpr std::size_t kDeleteBatchSize = 50;

// Compares the sync log with the Outlook items and the server messages, from the last log entry to
// the first. On return `log` holds the pairs that stay, `local` the items to upload and `remote`
// the messages to download, each in its original order. The work is linear in the sizes of the
// three lists: each entry finds the first matching item and message through indexes. An item
// changed in Outlook whose server message has gone is moved to Deleted Items rather than deleted.
// Server deletions go out in batches of kDeleteBatchSize, the last partial batch at the end.
TDecisionOutcome RunDecisionPass(TSyncEntries& log, TLocalEntries& local, TRemoteEntries& remote,
                                 const TDecisionRights& rights, TDecisionActions& actions,
                                 std::vector<std::string>& errors, TRunNotices& notices);

}  // namespace fernlink
