#pragma once

#include "fernlink/imap/uObjectsProgress.h"
#include "fernlink/sync/uSyncMessageSink.h"

namespace fernlink {

// Lets the hidden-message accessors create their messages through the run's progress sink, that
// is on the thread that owns Outlook's user interface.
class TSyncProgressSink final : public TSyncMessageSink {
public:
    explicit TSyncProgressSink(TProgress* progress) : progress_(progress) {}
    mapi::HRESULT CreateMessage(mapi::IMAPIFolder* folder, mapi::ULONG flags,
                                com::Ptr<mapi::IMessage>& message) override {
        return progress_->CreateMessage(folder, flags, message);
    }

private:
    TProgress* progress_;
};

}  // namespace fernlink
