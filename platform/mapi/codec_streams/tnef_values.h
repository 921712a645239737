#pragma once

#include <optional>

#include "platform/mapi/named_prop.h"
#include "platform/mapi/prop_value.h"
#include "platform/mapi/tnef/property.h"

namespace mapi::codec_streams {

// A store value as the codec carries it: same identifier, the value in the codec's form. Text
// that Windows-1252 can hold travels as 8-bit text (what older readers expect), other text as
// Unicode. nullopt for values that are no data: errors, nulls, objects.
std::optional<tnef::Property> ToTnefProperty(const PropValue& value);

// A codec value as a store value with tag `tag` (identifier and type); nullopt when the store
// cannot hold the type (errors, nulls, objects, the rule and restriction types).
std::optional<PropValue> ToStoreValue(const tnef::Property& property, PropTag tag);

// Names of named properties in both models.
tnef::PropName ToTnefName(const MAPINAMEID& name);
MAPINAMEID ToStoreName(const tnef::PropName& name);

}  // namespace mapi::codec_streams
