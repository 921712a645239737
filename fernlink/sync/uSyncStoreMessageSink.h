#pragma once

#include "fernlink/imap/uObjectsProgress.h"
#include "fernlink/sync/uSyncMessageSink.h"

namespace fernlink {

// Lets the hidden-message accessors create their messages through the running request's progress
// sink (on the main thread). Pass Get() to the accessors: null when there is no progress sink, so
// that they create messages themselves.
class TProgressMessageSink : public TSyncMessageSink {
public:
    explicit TProgressMessageSink(TProgress* progress) : progress_(progress) {}

    TSyncMessageSink* Get() { return progress_ ? this : nullptr; }

    mapi::HRESULT CreateMessage(mapi::IMAPIFolder* folder, mapi::ULONG flags,
                                com::Ptr<mapi::IMessage>& message) override {
        return progress_->CreateMessage(folder, flags, message);
    }

private:
    TProgress* progress_;
};

}  // namespace fernlink
