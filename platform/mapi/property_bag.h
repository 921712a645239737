#pragma once

#include <cstdint>
#include <map>

#include "platform/mapi/prop_value.h"

namespace mapi {

// The properties of one object in memory, one value per property identifier: setting a property
// replaces any value with the same identifier, whatever its type.
class PropertyBag {
public:
    // The stored value with `tag`'s identifier, or nullptr.
    const PropValue* Find(PropTag tag) const;
    // The value as a caller asking for `requested` sees it (see ResolveRequest).
    PropValue Get(PropTag requested, ULONG flags = 0) const;

    // Stores `value` (which must match its tag's type) under its identifier.
    void Set(PropValue value);
    // Removes the property with `tag`'s identifier; false when there was none.
    bool Erase(PropTag tag);

    bool empty() const { return props_.empty(); }
    std::size_t size() const { return props_.size(); }
    auto begin() const { return props_.begin(); }
    auto end() const { return props_.end(); }

    friend bool operator==(const PropertyBag&, const PropertyBag&) = default;

private:
    std::map<std::uint16_t, PropValue> props_;
};

}  // namespace mapi
