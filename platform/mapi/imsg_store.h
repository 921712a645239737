#pragma once

#include "platform/mapi/imapi_container.h"

namespace mapi {

// A message store. Its properties apply at once (SetProps); its root folder is opened with an
// empty entry identifier.
class IMsgStore : public IMAPIProp {
public:
    using Base = IMAPIProp;
    static constexpr com::IID iid{0x00020306, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    // Opens a folder or message of this store (empty identifier: the root folder). MAPI_MODIFY
    // or MAPI_BEST_ACCESS in `flags` ask for write access.
    [[nodiscard]] virtual HRESULT OpenEntry(EntryIdRef entry_id, const com::IID* iid, ULONG flags,
                                            ULONG& object_type,
                                            com::Ptr<com::IUnknown>& object) = 0;
    // `result` is MAPI_TRUE when both identifiers name the same object of this store (or this
    // store itself), whatever their flag bytes. MAPI_E_INVALID_ENTRYID when either is not an
    // identifier of this provider.
    [[nodiscard]] virtual HRESULT CompareEntryIDs(EntryIdRef a, EntryIdRef b, ULONG flags,
                                                  ULONG& result) = 0;
};

inline constexpr const com::IID& IID_IMsgStore = IMsgStore::iid;

}  // namespace mapi
