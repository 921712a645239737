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
    // The log entries removed with the items of both lists, as they were: until those items are
    // gone, the stored log must keep knowing them, or a crash would make them look deleted in
    // Outlook and their server messages would be deleted.
    TSyncEntries Discarded;
    // Pairs of items changed in Outlook that replace their server message: each stays in the log
    // as it is until its new message is on the server; only then does the old one go.
    TSyncEntries Replacements;
    // The pass ran over every entry (it was not cancelled).
    bool Complete = false;
};

// Server deletions are sent in batches of this many UIDs.
inline constexpr std::size_t kDeleteBatchSize = 50;

// Compares the sync log with the Outlook items and the server messages, from the last log entry to
// the first. On return `log` holds the pairs that stay, `local` the items to upload and `remote`
// the messages to download, each in its original order. The work is linear in the sizes of the
// three lists: each entry finds the first matching item and message through indexes. An item
// changed in Outlook whose server message has gone is moved to Deleted Items rather than deleted.
// A changed item to be sent again is only noted (its pair stays, its item stays to upload); the
// server is not touched for it here.
// Server deletions go out in batches of kDeleteBatchSize, the last partial batch at the end.
TDecisionOutcome RunDecisionPass(TSyncEntries& log, TLocalEntries& local, TRemoteEntries& remote,
                                 const TDecisionRights& rights, TDecisionActions& actions,
                                 std::vector<std::string>& errors, TRunNotices& notices);

}  // namespace fernlink
