#include "platform/mapi/property_bag.h"

#include "platform/mapi/prop_convert.h"

namespace mapi {

const PropValue* PropertyBag::Find(PropTag tag) const {
    auto it = props_.find(static_cast<std::uint16_t>(PROP_ID(tag)));
    return it == props_.end() ? nullptr : &it->second;
}

PropValue PropertyBag::Get(PropTag requested, ULONG flags) const {
    return ResolveRequest(Find(requested), requested, flags);
}

void PropertyBag::Set(PropValue value) {
    auto id = static_cast<std::uint16_t>(PROP_ID(value.tag));
    props_.insert_or_assign(id, std::move(value));
}

bool PropertyBag::Erase(PropTag tag) {
    return props_.erase(static_cast<std::uint16_t>(PROP_ID(tag))) > 0;
}

}  // namespace mapi
