#pragma once

// What the stream knows of the selected folder's messages, by message number: UID and flags.
// Only messages the server told something of are held, so the memory follows what really
// arrived, not the count the server announced ("* 4000000000 EXISTS" costs nothing). A message
// known by number only is handed out as a blank element that is valid until the next call.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/cclient/cclient.h"
#include "platform/cclient/raw_arguments.h"

namespace cclient {

class MessageCache {
public:
    // Forgets everything; the folder now holds `count` messages with nothing known of them.
    void Reset(uint32_t count);

    // EXISTS: the folder holds `count` messages; new ones are appended unknown.
    void SetCount(uint32_t count);

    // EXPUNGE: message `msgno` is gone and the later ones move down by one. False when out of
    // range.
    bool Expunge(uint32_t msgno);

    uint32_t count() const { return count_; }
    // Messages with something known of them.
    size_t known() const { return known_.size(); }

    // Element of message `msgno` (1-based), none when out of range.
    CCELT* Get(uint32_t msgno);

    // Records what a FETCH said of message `msgno`; ignored when out of range.
    void SetUid(uint32_t msgno, uint32_t uid);
    void SetFlags(uint32_t msgno, const std::vector<std::string>& flags);

    // Adds or removes `flags` on every message whose UID (or number, when `by_uid` is false) is
    // in `set`: what the server did, for commands it was told not to echo.
    void ChangeFlags(const SequenceSet& set, bool by_uid, const std::vector<std::string>& flags,
                     bool add);

private:
    // The element of `msgno` (in range), created when first told of.
    CCELT* Known(uint32_t msgno);

    uint32_t count_ = 0;
    std::map<uint32_t, std::unique_ptr<CCELT>> known_;
    CCELT blank_{};
};

}  // namespace cclient
