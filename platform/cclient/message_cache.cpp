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
    elts_.clear();
    SetCount(count);
}

void MessageCache::SetCount(uint32_t count) {
    if (count < elts_.size()) elts_.resize(count);
    elts_.reserve(count);
    while (elts_.size() < count)
        elts_.push_back(NewElt(static_cast<uint32_t>(elts_.size()) + 1));
}

bool MessageCache::Expunge(uint32_t msgno) {
    if (msgno == 0 || msgno > elts_.size()) return false;
    elts_.erase(elts_.begin() + (msgno - 1));
    for (size_t i = msgno - 1; i < elts_.size(); ++i)
        elts_[i]->msgno = i + 1;
    return true;
}

CCELT* MessageCache::Get(uint32_t msgno) {
    if (msgno == 0 || msgno > elts_.size()) return nullptr;
    return elts_[msgno - 1].get();
}

void MessageCache::SetUid(uint32_t msgno, uint32_t uid) {
    if (CCELT* elt = Get(msgno)) elt->uid = uid;
}

void MessageCache::SetFlags(uint32_t msgno, const std::vector<std::string>& flags) {
    CCELT* elt = Get(msgno);
    if (elt == nullptr) return;
    elt->seen = elt->deleted = elt->flagged = elt->answered = elt->draft = elt->recent = 0;
    for (const std::string& flag : flags)
        ApplyFlag(*elt, flag, true);
}

void MessageCache::ChangeFlags(const SequenceSet& set, bool by_uid,
                               const std::vector<std::string>& flags, bool add) {
    const uint32_t last_uid = [&] {
        uint32_t max = 0;
        for (const auto& elt : elts_)
            max = std::max<uint32_t>(max, static_cast<uint32_t>(elt->uid));
        return max;
    }();
    for (const auto& elt : elts_) {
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
