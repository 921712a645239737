#pragma once

#include <cstdint>
#include <memory>

#include "platform/com/ptr.h"
#include "platform/mapi/imessage.h"

namespace fernlink::test {

// How the log stream of a wrapped message fails once its budget of written bytes is spent.
struct WriteFault {
    enum class Kind { Error, Throw } kind = Kind::Error;
    std::uint64_t budget = 0;  // bytes written successfully before the failure
    bool armed = true;         // disarm to let writes through again
    // Commits that fail before reaching the stream, leaving the written bytes uncommitted there.
    int failingCommits = 0;
};

// `message` seen through wrappers whose attachments open log streams that fail as `fault` says;
// everything else goes to the real objects.
com::Ptr<mapi::IMessage> WrapWithWriteFault(com::Ptr<mapi::IMessage> message,
                                            std::shared_ptr<WriteFault> fault);

}  // namespace fernlink::test
