#pragma once

#include "platform/com/ptr.h"
#include "platform/mapi/imapi_folder.h"

namespace fernlink {

// What the hidden-message accessors need of the running synchronisation's progress sink: the
// creation of a message on the thread that owns Outlook's user interface. The progress sink of the
// engine provides it; the call blocks until the message has been created.
class TSyncMessageSink {
public:
    virtual ~TSyncMessageSink() = default;
    // Creates a message in `folder` with the MAPI `flags` (MAPI_ASSOCIATED for a hidden message).
    virtual mapi::HRESULT CreateMessage(mapi::IMAPIFolder* folder, mapi::ULONG flags,
                                        com::Ptr<mapi::IMessage>& message) = 0;
};

}  // namespace fernlink
