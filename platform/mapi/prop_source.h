#pragma once

#include <optional>

#include "platform/mapi/prop_value.h"

namespace mapi {

// Read access to the properties of one object or table row, as restrictions and column sets
// see them.
class PropSource {
public:
    // The stored property with `tag`'s identifier, whatever its type; nullopt when absent.
    virtual std::optional<PropValue> Lookup(PropTag tag) const = 0;

protected:
    ~PropSource() = default;
};

}  // namespace mapi
