#pragma once

// What the stream knows of the selected folder's messages, by message number: UID and flags.
// Elements keep their address while they exist, so a pointer from mail_elt stays usable until
// the message is expunged or the cache reset.

#include <cstdint>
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

    uint32_t count() const { return static_cast<uint32_t>(elts_.size()); }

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
    std::vector<std::unique_ptr<CCELT>> elts_;
};

}  // namespace cclient
