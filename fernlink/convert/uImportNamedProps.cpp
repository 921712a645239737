#include "fernlink/convert/uImportNamedProps.h"

#include "platform/mapi/flags.h"

namespace fernlink {

mapi::PropTag GetNamedPropTag(mapi::IMAPIProp* item, const com::GUID& propertySet,
                              std::int32_t id) {
    if (!item) return 0;
    mapi::PropTagArray tags;
    const mapi::HRESULT hr =
        item->GetIDsFromNames({mapi::NamedId(propertySet, id)}, mapi::MAPI_CREATE, tags);
    if (hr != mapi::S_OK || tags.size() != 1) return 0;
    if (mapi::PROP_TYPE(tags[0]) == mapi::PT_ERROR || mapi::PROP_ID(tags[0]) == 0) return 0;
    return mapi::CHANGE_PROP_TYPE(tags[0], 0);
}

mapi::PropTag NamedPropTag(mapi::IMAPIProp* item, const TNamedProp& prop) {
    const mapi::PropTag tag = GetNamedPropTag(item, prop.PropertySet, prop.Id);
    return tag == 0 ? 0 : (tag | prop.Type);
}

}  // namespace fernlink
