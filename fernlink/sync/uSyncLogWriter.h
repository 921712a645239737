#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fernlink/sync/uSyncLogFormat.h"
#include "platform/com/ptr.h"
#include "platform/com/stream.h"
#include "platform/mapi/iattach.h"
#include "platform/mapi/imessage.h"

namespace fernlink {

// Keeps a folder's sync log open for the writes of one synchronisation run. The stored bytes are
// always exactly what WriteSyncLog would write for the same list, but a write only touches what
// changed: new entries are appended and the count patched, an entry changed without changing its
// size is patched in place, and only from the first entry whose size changed is the rest written
// again. The work per appended entry therefore does not grow with the length of the log.
class TSyncLogWriter {
public:
    // Opens the log of `message` (a writable sync log message): its attachment, created on the
    // first write when missing, and the stream, whose entries are read. Empty when the attachment
    // or the stream cannot be opened.
    static std::unique_ptr<TSyncLogWriter> Open(mapi::IMessage* message);

    ~TSyncLogWriter();
    TSyncLogWriter(const TSyncLogWriter&) = delete;
    TSyncLogWriter& operator=(const TSyncLogWriter&) = delete;

    // The log as stored now. A damaged stream gives the entries before the first that does not
    // fit; the first write then writes the whole log.
    const TSyncEntries& Entries() const { return stored_; }
    // Whether the stream was damaged when it was opened (Entries holds what could be trusted).
    bool Damaged() const { return damaged_; }

    // Makes the stored log `list`, commits the stream and saves the attachment and the message
    // (both kept open for writing). A write failure reverts the stream, logs a line and saves
    // nothing: the stored log stays as it was. False on any failure.
    [[nodiscard]] bool Write(const TSyncEntries& list);

    // The same as Write of the stored log with `entry` added at its end.
    [[nodiscard]] bool Append(const TSyncEntry& entry);

private:
    TSyncLogWriter(com::Ptr<mapi::IMessage> message, com::Ptr<mapi::IAttach> attach,
                   com::Ptr<com::IStream> stream, TSyncLogContent content);

    // Runs `write` on the stream; on success commits and saves, on failure reverts and logs.
    template <class WriteFn>
    bool Store(WriteFn&& write);
    bool RewriteAll(const TSyncEntries& list);

    com::Ptr<mapi::IMessage> message_;
    com::Ptr<mapi::IAttach> attach_;
    com::Ptr<com::IStream> stream_;
    TSyncEntries stored_;
    std::vector<std::uint64_t> offsets_;  // where each stored entry starts
    std::uint64_t end_ = 0;               // where the stored entries end
    bool rewriteAll_ = false;             // the stream is not in the canonical form
    bool damaged_ = false;
};

}  // namespace fernlink
