#pragma once

#include <string_view>

#include "platform/com/dispatch_members.h"
#include "platform/outlook/object_model/folder.h"
#include "platform/outlook/object_model/item.h"

namespace outlook {

// The "MAPI" namespace. Members: Type, GetFolderFromID(EntryIDFolder[, EntryIDStore]),
// GetItemFromID(EntryIDItem[, EntryIDStore]); identifiers in hex form, an empty store
// identifier counting as none.
class NameSpace : public com::DispatchObject<com::IDispatch> {
public:
    explicit NameSpace(ModelContextPtr context);

    // E_INVALIDARG for a malformed hex identifier; what the store answers otherwise
    // (MAPI_E_NOT_FOUND, MAPI_E_INVALID_ENTRYID ...).
    [[nodiscard]] HRESULT GetFolderFromID(std::string_view entryId, std::string_view storeId,
                                          com::Ptr<FolderObject>& folder) const;
    [[nodiscard]] HRESULT GetItemFromID(std::string_view entryId, std::string_view storeId,
                                        com::Ptr<ItemObject>& item) const;

private:
    ModelContextPtr context_;
};

}  // namespace outlook
