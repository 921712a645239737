#pragma once

#include "platform/com/dispatch_members.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/outlook/object_model/address_book_settings.h"
#include "platform/outlook/object_model/model_context.h"

namespace outlook {

// A folder of a store of the profile. Members: EntryID, StoreID (hex), Name, DefaultMessageClass
// (the container class), ShowAsOutlookAB and AddressBookName (read/write, kept in the profile).
class FolderObject : public com::DispatchObject<com::IDispatch> {
public:
    // Opens folder `entryId`, of store `storeId` when given (else of whichever store of the
    // profile holds it). MAPI_E_NOT_FOUND for an identifier of no folder.
    [[nodiscard]] static HRESULT Open(ModelContextPtr context, const mapi::Binary& entryId,
                                      const mapi::Binary* storeId, com::Ptr<FolderObject>& folder);

    const mapi::Binary& EntryId() const { return entryId_; }
    const mapi::Binary& StoreId() const { return storeId_; }
    std::string Name() const;
    const com::Ptr<mapi::IMAPIFolder>& MapiFolder() const { return folder_; }

    [[nodiscard]] HRESULT GetAddressBook(AddressBookSetting& setting) const;
    [[nodiscard]] HRESULT SetShowAsOutlookAB(bool shown);
    [[nodiscard]] HRESULT SetAddressBookName(std::string name);

    FolderObject(ModelContextPtr context, com::Ptr<mapi::IMAPIFolder> folder, mapi::Binary entryId,
                 mapi::Binary storeId);

private:
    ModelContextPtr context_;
    com::Ptr<mapi::IMAPIFolder> folder_;
    mapi::Binary entryId_;
    mapi::Binary storeId_;
};

}  // namespace outlook
