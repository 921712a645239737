#pragma once

#include "platform/mapi/codec_streams/itnef.h"
#include "platform/mapi/codec_streams/prop_selection.h"
#include "platform/mapi/imessage.h"
#include "platform/mapi/tnef/message.h"

namespace mapi::codec_streams {

// Reads a message of a store into the codec's model: the properties `selection` takes (named
// ones with their names), and, when it takes them, the attachments with the properties it takes
// and their data; an embedded message is read whole. Recipients are not read: the recipient
// table does not travel through AddProps. Named properties whose name the store does not know
// are left out and listed in `problems`. Fails with the store's code when the message, an
// attachment or an embedded message cannot be read.
[[nodiscard]] HRESULT ReadFromStore(IMessage* message, const PropSelection& selection,
                                    tnef::Message& out, TnefProblems& problems);

}  // namespace mapi::codec_streams
