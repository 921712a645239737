#pragma once

#include "platform/com/dispatch_members.h"
#include "platform/mapi/imessage.h"
#include "platform/mapi/imsg_store.h"
#include "platform/outlook/object_model/model_context.h"

namespace outlook {

// An item (message) of a store of the profile, open for changes until saved or deleted.
// Members: EntryID, MessageClass, Subject and Body (read/write), Save(), Delete(); appointments
// (message class IPM.Appointment...) also answer BusyStatus (read/write, olBusy when never set).
class ItemObject : public com::DispatchObject<com::IDispatch> {
public:
    // Opens item `entryId`, of store `storeId` when given. MAPI_E_NOT_FOUND for an identifier of
    // no item (a folder's, for instance).
    [[nodiscard]] static HRESULT Open(ModelContextPtr context, const mapi::Binary& entryId,
                                      const mapi::Binary* storeId, com::Ptr<ItemObject>& item);

    const mapi::Binary& EntryId() const { return entryId_; }
    const std::string& MessageClass() const { return messageClass_; }
    bool IsAppointment() const;

    [[nodiscard]] HRESULT GetBusyStatus(std::int32_t& status) const;
    [[nodiscard]] HRESULT SetBusyStatus(std::int32_t status);
    // Writes the item's changes to the store.
    [[nodiscard]] HRESULT Save();
    // Moves the item to the store's Deleted Items folder, keeping its entry identifier; an item
    // already there is deleted for good. The object answers nothing afterwards (E_FAIL).
    [[nodiscard]] HRESULT Delete();

    ItemObject(ModelContextPtr context, com::Ptr<mapi::IMsgStore> store,
               com::Ptr<mapi::IMessage> message, mapi::Binary entryId, std::string messageClass);

private:
    [[nodiscard]] HRESULT BusyStatusTag(mapi::PropTag& tag) const;

    ModelContextPtr context_;
    com::Ptr<mapi::IMsgStore> store_;
    com::Ptr<mapi::IMessage> message_;  // null once deleted
    mapi::Binary entryId_;
    std::string messageClass_;
};

}  // namespace outlook
