#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "fernlink/sync/uSyncLogFormat.h"
#include "fernlink/sync/uSyncMessageLists.h"

// A guard against one side wiping the other: when every item of a folder has gone on one side
// (a mailbox emptied by another client, a store restored from an empty backup), a run would
// delete all of the other side's items too. A program that runs unattended may ask to stop such a
// folder instead. Off unless a program sets it; the plug-in leaves it off.
namespace fernlink {

// The side whose every logged item has gone while the other side still holds logged ones.
enum class TEmptiedSide { None, Server, Outlook };

struct TMassDeletion {
    TEmptiedSide Emptied = TEmptiedSide::None;
    std::size_t Doomed = 0;  // the logged items of the other side that the run would delete
};

// The fewest doomed items that make a mass deletion: deleting the only item of a folder is an
// everyday change, not one side wiping the other.
inline constexpr std::size_t kMassDeletionMinimum = 2;

// Compares the sync log with both sides before the decision pass. Only a folder with history
// counts: a log pair whose item is still in Outlook, or whose message is still on the server.
// Items new on the surviving side (not in the log) are not counted; they would be uploaded or
// downloaded, not deleted. Fewer than kMassDeletionMinimum doomed items give None.
TMassDeletion FindMassDeletion(const TSyncEntries& log, const TLocalEntries& local,
                               const TRemoteEntries& remote);

// Turns the guard on for the process with `hint` (how to go ahead anyway, appended to the
// refusal), or off with nothing. Set it before runs start.
void SetMassDeletionGuard(std::optional<std::string> hint);

// The refusal for `found` when the guard is on and `found` names an emptied side; else nothing.
std::optional<std::string> MassDeletionRefusal(const TMassDeletion& found);

}  // namespace fernlink
