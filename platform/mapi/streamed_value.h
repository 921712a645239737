#pragma once

#include "platform/mapi/imapi_prop.h"

namespace mapi {

// The whole value of `tag` (PT_STRING8, PT_UNICODE or PT_BINARY) read through a stream on the
// property: the way to read what GetProps answers with MAPI_E_NOT_ENOUGH_MEMORY.
[[nodiscard]] HRESULT ReadStreamedValue(IMAPIProp* object, PropTag tag, PropValue& value);

// Replaces each MAPI_E_NOT_ENOUGH_MEMORY slot of `values` (a GetProps answer of `object` made
// with `flags`) by the value read through a stream, in the type GetPropList(flags) names.
[[nodiscard]] HRESULT ReadLargeValues(IMAPIProp* object, ULONG flags, PropValues& values);

}  // namespace mapi
