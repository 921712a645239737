#include "platform/cclient/message_cache.h"

#include "platform/cclient/imap_value.h"

namespace cclient {
namespace {

std::unique_ptr<CCELT> NewElt(uint32_t msgno) {
    auto elt = std::make_unique<CCELT>();
    elt->msgno = msgno;
    return elt;
}

// Sets the system flag named `flag` on `elt`; keywords are not kept.
void ApplyFlag(CCELT& elt, const std::string& flag, bool on) {
    const unsigned char value = on ? 1 : 0;
    if (EqualsIgnoreCase(flag, "\\Seen")) {
        elt.seen = value;
    } else if (EqualsIgnoreCase(flag, "\\Deleted")) {
        elt.deleted = value;
    } else if (EqualsIgnoreCase(flag, "\\Flagged")) {
        elt.flagged = value;
    } else if (EqualsIgnoreCase(flag, "\\Answered")) {
        elt.answered = value;
    } else if (EqualsIgnoreCase(flag, "\\Draft")) {
        elt.draft = value;
    } else if (EqualsIgnoreCase(flag, "\\Recent")) {
        elt.recent = value;
    }
}

}  // namespace

void MessageCache::Reset(uint32_t count) {
    known_.clear();
    count_ = count;
}

void MessageCache::SetCount(uint32_t count) {
    count_ = count;
    known_.erase(known_.upper_bound(count), known_.end());
}

bool MessageCache::Expunge(uint32_t msgno) {
    if (msgno == 0 || msgno > count_) return false;
    known_.erase(msgno);
    // The later messages move down by one, in ascending order so no two share a number.
    for (auto it = known_.upper_bound(msgno); it != known_.end();) {
        auto node = known_.extract(it++);
        node.key() -= 1;
        node.mapped()->msgno = node.key();
        known_.insert(it, std::move(node));
    }
    --count_;
    return true;
}

CCELT* MessageCache::Get(uint32_t msgno) {
    if (msgno == 0 || msgno > count_) return nullptr;
    if (auto it = known_.find(msgno); it != known_.end()) return it->second.get();
    blank_ = CCELT{};
    blank_.msgno = msgno;
    return &blank_;
}

CCELT* MessageCache::Known(uint32_t msgno) {
    if (msgno == 0 || msgno > count_) return nullptr;
    auto& slot = known_[msgno];
    if (!slot) slot = NewElt(msgno);
    return slot.get();
}

void MessageCache::SetUid(uint32_t msgno, uint32_t uid) {
    if (CCELT* elt = Known(msgno)) elt->uid = uid;
}

void MessageCache::SetFlags(uint32_t msgno, const std::vector<std::string>& flags) {
    CCELT* elt = Known(msgno);
    if (elt == nullptr) return;
    elt->seen = elt->deleted = elt->flagged = elt->answered = elt->draft = elt->recent = 0;
    for (const std::string& flag : flags)
        ApplyFlag(*elt, flag, true);
}

void MessageCache::ChangeFlags(const SequenceSet& set, bool by_uid,
                               const std::vector<std::string>& flags, bool add) {
    const uint32_t last_uid = [&] {
        uint32_t max = 0;
        for (const auto& [msgno, elt] : known_)
            max = std::max<uint32_t>(max, static_cast<uint32_t>(elt->uid));
        return max;
    }();
    for (const auto& [msgno, elt] : known_) {
        uint32_t key = static_cast<uint32_t>(by_uid ? elt->uid : elt->msgno);
        if (by_uid && key == 0) continue;  // UID not known: the server will tell on next fetch
        // "*" stands for the highest number in use.
        const uint32_t highest = by_uid ? last_uid : count();
        bool hit = set.Contains(key);
        if (!hit) {
            for (const auto& [low, high] : set.ranges) {
                if (high == UINT32_MAX && key == highest) hit = true;
                if (low == UINT32_MAX && key == highest) hit = true;
            }
        }
        if (!hit) continue;
        for (const std::string& flag : flags)
            ApplyFlag(*elt, flag, add);
    }
}

}  // namespace cclient
