#pragma once

#include <cstdint>
#include <span>

#include "platform/mapi/imapi_prop.h"
#include "platform/mapi/imapi_table.h"

namespace mapi {

using EntryIdRef = std::span<const std::uint8_t>;

class IMAPIContainer : public IMAPIProp {
public:
    using Base = IMAPIProp;
    static constexpr com::IID iid{0x0002030B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    // The messages of the container; MAPI_ASSOCIATED gives the associated (hidden) ones.
    [[nodiscard]] virtual HRESULT GetContentsTable(ULONG flags, com::Ptr<IMAPITable>& table) = 0;
    // The subfolders; CONVENIENT_DEPTH gives the whole subtree with PR_DEPTH.
    [[nodiscard]] virtual HRESULT GetHierarchyTable(ULONG flags, com::Ptr<IMAPITable>& table) = 0;
    // Opens a folder or message of the same store by entry identifier (empty: this container).
    // `iid` may be nullptr for the object's own interface; `object_type` receives MAPI_FOLDER or
    // MAPI_MESSAGE. A deleted object is MAPI_E_NOT_FOUND.
    [[nodiscard]] virtual HRESULT OpenEntry(EntryIdRef entry_id, const com::IID* iid, ULONG flags,
                                            ULONG& object_type,
                                            com::Ptr<com::IUnknown>& object) = 0;
};

inline constexpr const com::IID& IID_IMAPIContainer = IMAPIContainer::iid;

}  // namespace mapi
