#pragma once

#include "platform/mapi/codec_streams/itnef.h"
#include "platform/mapi/codec_streams/prop_selection.h"
#include "platform/mapi/imessage.h"
#include "platform/mapi/tnef/message.h"

namespace mapi::codec_streams {

// Writes a decoded message into `target` (not saved): the properties `selection` takes, the
// recipient rows and the attachments when it takes them. Named properties get identifiers from
// the target's store (created where missing). Each attachment is created, given its properties
// and data and saved into the target; an embedded message is written whole into
// PR_ATTACH_DATA_OBJ and saved into its attachment. An object value other than a message (an
// OLE storage) cannot be held by the store: its bytes become the attachment's
// PR_ATTACH_DATA_BIN. Properties the store refuses are listed in `problems`. Fails with the
// store's code when an object cannot be created, written or saved.
[[nodiscard]] HRESULT WriteToStore(const tnef::Message& message, IMessage* target,
                                   const PropSelection& selection, TnefProblems& problems);

}  // namespace mapi::codec_streams
