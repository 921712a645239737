#include "fernlink/sync/uSyncDecision.h"

#include <unordered_map>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/resources/uResourceStrings.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "platform/win/message_beep.h"
#include "platform/win/message_box.h"

namespace fernlink {

namespace {

// The entries of a list by key, in list order, with a cursor per key on the first one not yet
// removed. An entry is only ever removed when it was the first match of its key, so the first
// remaining match is always at the cursor.
template <class Key, class Entry, class KeyOf>
class TFirstMatchIndex {
public:
    TFirstMatchIndex(const std::vector<Entry>& list, KeyOf keyOf) {
        for (std::size_t i = 0; i < list.size(); ++i)
            slots_[keyOf(list[i])].Positions.push_back(i);
    }
    // The position of the first remaining entry with `key`; -1 when none.
    std::ptrdiff_t Find(const Key& key) const {
        const auto it = slots_.find(key);
        if (it == slots_.end() || it->second.Next >= it->second.Positions.size()) return -1;
        return static_cast<std::ptrdiff_t>(it->second.Positions[it->second.Next]);
    }
    // Removes the entry Find gave for `key`.
    void RemoveFirst(const Key& key) { ++slots_[key].Next; }

private:
    struct Slot {
        std::vector<std::size_t> Positions;
        std::size_t Next = 0;
    };
    std::unordered_map<Key, Slot> slots_;
};

template <class Entry>
void Compact(std::vector<Entry>& list, const std::vector<bool>& removed) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!removed[i]) {
            if (out != i) list[out] = std::move(list[i]);
            ++out;
        }
    }
    list.resize(out);
}

class TUidBatch {
public:
    explicit TUidBatch(TDecisionActions& actions) : actions_(actions) {}
    void Add(std::uint32_t uid) {
        if (count_ > 0) text_ += ",";
        text_ += std::to_string(uid);
        if (++count_ == kDeleteBatchSize) Flush();
    }
    void Flush() {
        if (count_ == 0) return;
        LogMessage("Deleting messages from server: UIDs " + text_);
        actions_.FlagDeleted(text_);
        text_.clear();
        count_ = 0;
    }

private:
    TDecisionActions& actions_;
    std::string text_;
    std::size_t count_ = 0;
};

void Notice(std::vector<std::string>& errors, bool& shown, int textId) {
    if (shown) return;
    shown = true;
    errors.emplace_back(LoadResString(textId));
}

}  // namespace

TDecisionOutcome RunDecisionPass(TSyncEntries& log, TLocalEntries& local, TRemoteEntries& remote,
                                 const TDecisionRights& rights, TDecisionActions& actions,
                                 std::vector<std::string>& errors, TRunNotices& notices) {
    TDecisionOutcome outcome;
    std::vector<bool> logRemoved(log.size()), localRemoved(local.size()),
        remoteRemoved(remote.size());
    auto localKey = [](const TLocalEntry& e) { return e.EntryID; };
    auto remoteKey = [](const TRemoteEntry& e) { return e.UID; };
    TFirstMatchIndex<std::string, TLocalEntry, decltype(localKey)> locals(local, localKey);
    TFirstMatchIndex<std::uint32_t, TRemoteEntry, decltype(remoteKey)> remotes(remote, remoteKey);
    TUidBatch batch(actions);

    outcome.Complete = true;
    for (std::size_t n = log.size(); n-- > 0;) {
        TSyncEntry& e = log[n];
        const std::ptrdiff_t l = e.EntryID.empty() ? -1 : locals.Find(e.EntryID);
        const std::ptrdiff_t r = rights.UIDValidityChanged ? -1 : remotes.Find(e.UID);
        const bool isPrivate = (e.Flags & SYNC_PRIVATE) != 0;
        const bool privateFull = (e.Flags & SYNC_PRIVATE_FULL) != 0;
        auto removeL = [&] {
            localRemoved[static_cast<std::size_t>(l)] = true;
            locals.RemoveFirst(e.EntryID);
        };
        auto removeR = [&] {
            remoteRemoved[static_cast<std::size_t>(r)] = true;
            remotes.RemoveFirst(e.UID);
        };
        auto removeE = [&] { logRemoved[n] = true; };
        auto discardE = [&] {
            outcome.Discarded.push_back(e);
            removeE();
        };

        if (l < 0 && r < 0) {
            removeE();
        } else if (l < 0) {
            if (isPrivate && !privateFull) {
                if (rights.MayAdminister || !e.EntryID.empty()) {
                    removeE();
                } else {
                    removeR();  // a private item of another user that was never imported
                }
            } else if (rights.MayDelete) {
                batch.Add(e.UID);
                e.EntryID.clear();
                removeR();
            } else {
                Notice(errors, notices.DeleteDenied, IDS_NO_DELETE_PERMISSION);
                removeE();
            }
        } else if (r < 0) {
            // The server message has gone. A change made in Outlook since the last agreement is
            // kept in Deleted Items instead of being lost with the item.
            if (mapi::CompareFileTime(e.ModTime, local[static_cast<std::size_t>(l)].ModTime) < 0) {
                outcome.MoveList.push_back(e.EntryID);
            } else {
                outcome.DeleteList.push_back(e.EntryID);
            }
            removeL();
            discardE();
        } else if (isPrivate && privateFull != rights.MayAdminister) {
            outcome.DeleteList.push_back(e.EntryID);
            removeL();
            discardE();
        } else if (mapi::CompareFileTime(e.ModTime, local[static_cast<std::size_t>(l)].ModTime) >=
                   0) {
            removeL();
            removeR();
        } else if (isPrivate && !rights.MayAdminister) {
            outcome.DeleteList.push_back(e.EntryID);
            removeL();
            discardE();
        } else if (rights.MayDelete && rights.MayInsert) {
            // The old message goes only once the new one is on the server.
            outcome.Replacements.push_back(e);
            removeR();
        } else {
            Notice(errors, notices.ChangeDenied, IDS_NO_CHANGE_PERMISSION);
            outcome.MoveList.push_back(e.EntryID);
            removeL();
            discardE();
        }
        if (actions.Cancelled()) {
            (void)win::MessageBeep(win::MB_OK);
            outcome.Complete = n == 0;
            break;
        }
    }
    batch.Flush();

    Compact(log, logRemoved);
    Compact(local, localRemoved);
    Compact(remote, remoteRemoved);
    return outcome;
}

}  // namespace fernlink
