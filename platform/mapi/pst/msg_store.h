#pragma once

#include "platform/com/object.h"
#include "platform/mapi/imsg_store.h"
#include "platform/mapi/pst/store_context.h"

namespace mapi::pst {

// An open personal-folders store. Its properties are kept in the file and apply at once.
class MsgStore final : public com::Object<IMsgStore> {
public:
    explicit MsgStore(StoreContextPtr context) : context_(std::move(context)) {}

    const StoreContextPtr& context() const { return context_; }

    HRESULT SaveChanges(ULONG flags) override;
    HRESULT GetProps(const PropTagArray* tags, ULONG flags, PropValues& values) override;
    HRESULT GetPropList(ULONG flags, PropTagArray& tags) override;
    HRESULT OpenProperty(PropTag tag, const com::IID& iid, ULONG interface_options, ULONG flags,
                         com::Ptr<com::IUnknown>& object) override;
    HRESULT SetProps(const PropValues& values, PropProblems* problems) override;
    HRESULT DeleteProps(const PropTagArray& tags, PropProblems* problems) override;
    HRESULT GetNamesFromIDs(PropTagArray& tags, const com::GUID* property_set, ULONG flags,
                            std::vector<std::optional<MAPINAMEID>>& names) override;
    HRESULT GetIDsFromNames(const std::vector<MAPINAMEID>& names, ULONG flags,
                            PropTagArray& tags) override;

    HRESULT OpenEntry(EntryIdRef entry_id, const com::IID* iid, ULONG flags, ULONG& object_type,
                      com::Ptr<com::IUnknown>& object) override;
    HRESULT CompareEntryIDs(EntryIdRef a, EntryIdRef b, ULONG flags, ULONG& result) override;

private:
    class View;
    template <class Change>
    HRESULT ChangeProps(Change&& change);

    StoreContextPtr context_;
};

}  // namespace mapi::pst
