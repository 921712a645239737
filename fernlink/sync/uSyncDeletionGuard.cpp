/*
 * Detects a folder emptied on one side and, when a process has turned the guard on, turns that
 * finding into a refusal text. The finder counts logged pairs whose item or message still exists.
 * The guard's hint is shared process-wide under a mutex, which the setter writes and the refusal
 * reads.
 */
#include "fernlink/sync/uSyncDeletionGuard.h"

#include <mutex>
#include <unordered_set>

namespace fernlink {

namespace {

std::mutex guardLock;
std::optional<std::string> guardHint;

}  // namespace

TMassDeletion FindMassDeletion(const TSyncEntries& log, const TLocalEntries& local,
                               const TRemoteEntries& remote) {
    std::unordered_set<std::string> items;
    for (const auto& entry : local)
        items.insert(entry.EntryID);
    std::unordered_set<std::uint32_t> messages;
    for (const auto& entry : remote)
        messages.insert(entry.UID);
    std::size_t loggedItems = 0;
    std::size_t loggedMessages = 0;
    for (const auto& entry : log) {
        // An entry with UID 0 counts toward neither side.
        if (entry.UID == 0) continue;  // an item on its way out; no message pairs with it
        if (!entry.EntryID.empty() && items.contains(entry.EntryID)) ++loggedItems;
        if (messages.contains(entry.UID)) ++loggedMessages;
    }
    // One item going is what deleting one item looks like; it takes two to be a mass deletion.
    if (remote.empty() && loggedItems >= kMassDeletionMinimum)
        return {TEmptiedSide::Server, loggedItems};
    // If both sides are empty, both counts are 0 and the result is None. With the server empty and
    // 3 logged items still in Outlook, the result is {Server, 3}. With Outlook empty and only 1
    // logged message, the result is None because 1 is below 2.
    if (local.empty() && loggedMessages >= kMassDeletionMinimum)
        return {TEmptiedSide::Outlook, loggedMessages};
    return {};
}

void SetMassDeletionGuard(std::optional<std::string> hint) {
    std::lock_guard lock(guardLock);
    guardHint = std::move(hint);
}

std::optional<std::string> MassDeletionRefusal(const TMassDeletion& found) {
    std::lock_guard lock(guardLock);
    // With no hint set, the guard is off and even a detected mass deletion gives no refusal.
    if (!guardHint || found.Emptied == TEmptiedSide::None) return std::nullopt;
    const std::string count = std::to_string(found.Doomed);
    const std::string text =
        found.Emptied == TEmptiedSide::Server
            ? "the folder is empty on the server; synchronizing would delete all " + count +
                  " of its items in Outlook"
            : "the folder is empty in Outlook; synchronizing would delete all " + count +
                  " of its messages on the server";
    // An empty hint ends the text with a period; otherwise the hint follows a semicolon.
    return text + ". Nothing was changed" + (guardHint->empty() ? "." : "; " + *guardHint);
}

}  // namespace fernlink
