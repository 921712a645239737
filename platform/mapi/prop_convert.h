#pragma once

#include <optional>

#include "platform/mapi/prop_value.h"

namespace mapi {

// The value `stored` takes when a caller asks for `requested` (GetProps, table columns):
// - no stored value: PT_ERROR with MAPI_E_NOT_FOUND;
// - PT_UNSPECIFIED: the stored value, with strings as PT_UNICODE when `flags` has MAPI_UNICODE
//   and as PT_STRING8 otherwise;
// - the other string form (single- or multi-valued): the converted text;
// - any other type than the stored one: PT_ERROR with MAPI_E_NOT_FOUND.
PropValue ResolveRequest(const PropValue* stored, PropTag requested, ULONG flags);
PropValue ResolveRequest(std::optional<PropValue>&& stored, PropTag requested, ULONG flags);

// The tag under which a stored property is reported when all properties are listed: strings in
// the form MAPI_UNICODE in `flags` selects, everything else as stored.
PropTag ReportedTag(PropTag stored, ULONG flags);

// `value` converted to the string type `type` (PT_STRING8, PT_UNICODE or their multi-valued
// forms); nullopt when the value is not a string of the matching arity.
std::optional<PropValue> ConvertString(const PropValue& value, ULONG type);

}  // namespace mapi
