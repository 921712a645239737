#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/mapi/imapi_prop.h"
#include "platform/mapi/prop_source.h"
#include "platform/mapi/property_bag.h"
#include "platform/mapi/pst/store_file.h"

namespace mapi::pst {

// The properties of an object as GetProps sees them: stored and computed ones.
class ObjectView : public PropSource {
public:
    // Every tag the object has, in stored types.
    virtual PropTagArray AllTags() const = 0;

protected:
    ~ObjectView() = default;
};

// GetProps over a view (see IMAPIProp::GetProps).
HRESULT AnswerGetProps(const ObjectView& view, const PropTagArray* tags, ULONG flags,
                       PropValues& values);
HRESULT AnswerGetPropList(const ObjectView& view, ULONG flags, PropTagArray& tags);

// Applies SetProps to `bag`: PT_ERROR and PT_NULL values are skipped, computed properties and
// values whose representation does not match their tag become problems. `check` may refuse a
// value with a code (for instance a name collision) before it is applied.
void ApplySetProps(PropertyBag& bag, const PropValues& values, PropProblems* problems,
                   const std::function<bool(PropTag)>& is_computed,
                   const std::function<HRESULT(const PropValue&)>& check = nullptr);
void ApplyDeleteProps(PropertyBag& bag, const PropTagArray& tags, PropProblems* problems,
                      const std::function<bool(PropTag)>& is_computed);

// GetIDsFromNames and GetNamesFromIDs over the store file's mapping.
HRESULT AnswerGetIDsFromNames(StoreFile& file, bool writable, const std::vector<MAPINAMEID>& names,
                              ULONG flags, PropTagArray& tags);
HRESULT AnswerGetNamesFromIDs(StoreFile& file, PropTagArray& tags, const com::GUID* property_set,
                              std::vector<std::optional<MAPINAMEID>>& names);

// The ids of the computed properties common to all objects of the store.
bool IsOneOf(PropTag tag, std::initializer_list<PropTag> tags);

}  // namespace mapi::pst

namespace mapi::pst {

// Whether an object opened with `flags` may be changed: MAPI_MODIFY or MAPI_BEST_ACCESS ask for
// it, and it is granted when `can_write`. Raises ProviderError(MAPI_E_NO_ACCESS) when MAPI_MODIFY
// asks for what cannot be granted.
bool GrantWrite(ULONG flags, bool can_write);

// Raises ProviderError(MAPI_E_INTERFACE_NOT_SUPPORTED) unless `object` answers to *iid (nullptr:
// any interface will do).
void RequireInterface(com::IUnknown* object, const com::IID* iid);

}  // namespace mapi::pst
