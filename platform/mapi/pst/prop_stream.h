#pragma once

#include <functional>

#include "platform/com/ptr.h"
#include "platform/com/stream.h"
#include "platform/mapi/prop_value.h"

namespace mapi::pst {

// The bytes a stream on a property holds: the bytes of a binary, the 8-bit text of a PT_STRING8
// value, UTF-16LE for PT_UNICODE (strings without a terminator).
Binary StreamBytesOf(const PropValue& value);
// The value a stream's bytes give property `tag` (strings end at the first zero character).
PropValue ValueOfStreamBytes(PropTag tag, const Binary& bytes);

// Whether a property of `type` can be opened as a stream.
bool IsStreamableType(ULONG type);

// A stream on one property, in memory: Commit hands the bytes to `commit` (which stores the value
// in the owning object); Revert goes back to the last committed bytes. Without `writable` every
// write fails with STG_E_ACCESSDENIED.
com::Ptr<com::IStream> CreatePropertyStream(Binary initial, bool writable,
                                            std::function<HRESULT(const Binary&)> commit);

}  // namespace mapi::pst
