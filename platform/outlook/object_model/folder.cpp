/*
 * Wraps one MAPI folder as a dispatch object. Open resolves an entry identifier into an
 * IMAPIFolder, either through a given store or through the whole session. It then rereads the
 * folder's own entry and store identifiers and builds the object, whose constructor registers the
 * members. The two address-book properties go through ReadAddressBookSetting and
 * WriteAddressBookSetting, keyed by those identifiers. Each setter reads the whole setting first
 * and writes it back with one field changed.
 */
#include "platform/outlook/object_model/folder.h"

#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/outlook/object_model/hex_ids.h"

namespace outlook {

HRESULT FolderObject::Open(ModelContextPtr context, const mapi::Binary& entryId,
                           const mapi::Binary* storeId, com::Ptr<FolderObject>& folder) {
    // Cleared first so that every failure path leaves folder null.
    folder = nullptr;
    if (!context || !context->session) return com::E_UNEXPECTED;
    ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    HRESULT hr;
    if (storeId != nullptr) {
        com::Ptr<mapi::IMsgStore> store;
        hr = context->session->OpenMsgStore(0, *storeId, nullptr, mapi::MAPI_BEST_ACCESS, store);
        if (com::Failed(hr)) return hr;
        hr = store->OpenEntry(entryId, nullptr, mapi::MAPI_BEST_ACCESS, type, object);
    } else {
        hr = context->session->OpenEntry(entryId, nullptr, mapi::MAPI_BEST_ACCESS, type, object);
    }
    if (com::Failed(hr)) return hr;
    auto mapiFolder = object.As<mapi::IMAPIFolder>();
    // An entry that opens but is not a folder, such as a message, is reported as not found, just
    // like a missing one.
    if (type != mapi::MAPI_FOLDER || !mapiFolder) return com::MAPI_E_NOT_FOUND;
    mapi::PropValue entry;
    mapi::PropValue store;
    // The stored identifiers are the ones the opened folder reports, not the caller's bytes, so
    // StoreID is filled even when storeId was null.
    hr = mapi::HrGetOneProp(mapiFolder.get(), mapi::PR_ENTRYID, entry);
    if (com::Failed(hr)) return hr;
    hr = mapi::HrGetOneProp(mapiFolder.get(), mapi::PR_STORE_ENTRYID, store);
    if (com::Failed(hr)) return hr;
    folder = com::MakeObject<FolderObject>(std::move(context), std::move(mapiFolder),
                                           *entry.As<mapi::Binary>(), *store.As<mapi::Binary>());
    return com::S_OK;
}

FolderObject::FolderObject(ModelContextPtr context, com::Ptr<mapi::IMAPIFolder> folder,
                           mapi::Binary entryId, mapi::Binary storeId)
    : context_(std::move(context)),
      folder_(std::move(folder)),
      entryId_(std::move(entryId)),
      storeId_(std::move(storeId)) {
    // Captures the text by value, so the hex strings of EntryID and StoreID are built once here;
    // for instance, bytes 01 AB become 01AB.
    auto text = [](std::string value) {
        return [value](std::span<com::Variant>, com::Variant& out) {
            out = value;
            return com::S_OK;
        };
    };
    members()
        .Property("EntryID", text(BinToHex(entryId_)))
        .Property("StoreID", text(BinToHex(storeId_)))
        .Property("Name",
                  [this](std::span<com::Variant>, com::Variant& out) {
                      out = Name();
                      return com::S_OK;
                  })
        .Property("DefaultMessageClass",
                  [this](std::span<com::Variant>, com::Variant& out) {
                      // A folder with no readable container class gives an empty string and S_OK
                      // rather than an error.
                      mapi::PropValue value;
                      if (com::Succeeded(
                              mapi::HrGetOneProp(folder_.get(), mapi::PR_CONTAINER_CLASS, value))) {
                          out = *value.As<std::string>();
                      } else {
                          out = std::string();
                      }
                      return com::S_OK;
                  })
        .Property(
            "ShowAsOutlookAB",
            [this](std::span<com::Variant>, com::Variant& out) {
                AddressBookSetting setting;
                HRESULT hr = GetAddressBook(setting);
                if (com::Failed(hr)) return hr;
                out = setting.shown;
                return com::S_OK;
            },
            [this](std::span<com::Variant>, const com::Variant& value) {
                auto shown = value.ToBool();
                // A value that does not convert to a boolean is rejected without touching the
                // stored setting.
                if (!shown) return com::DISP_E_TYPEMISMATCH;
                return SetShowAsOutlookAB(*shown);
            })
        .Property(
            "AddressBookName",
            [this](std::span<com::Variant>, com::Variant& out) {
                AddressBookSetting setting;
                HRESULT hr = GetAddressBook(setting);
                if (com::Failed(hr)) return hr;
                out = setting.name;
                return com::S_OK;
            },
            [this](std::span<com::Variant>, const com::Variant& value) {
                auto name = value.ToString();
                if (!name) return com::DISP_E_TYPEMISMATCH;
                return SetAddressBookName(std::move(*name));
            });
}

std::string FolderObject::Name() const {
    mapi::PropValue value;
    // An unreadable display name gives an empty string.
    if (com::Failed(mapi::HrGetOneProp(folder_.get(), mapi::PR_DISPLAY_NAME, value))) return {};
    return *value.As<std::string>();
}

HRESULT FolderObject::GetAddressBook(AddressBookSetting& setting) const {
    HRESULT hr = ReadAddressBookSetting(context_->session.get(), storeId_, entryId_, setting);
    // An empty stored name falls back to the display name, so a folder named Contacts with no
    // stored name reads as Contacts.
    if (com::Succeeded(hr) && setting.name.empty()) setting.name = Name();
    return hr;
}

HRESULT FolderObject::SetShowAsOutlookAB(bool shown) {
    AddressBookSetting setting;
    // Because GetAddressBook fills in the display name, changing ShowAsOutlookAB also writes that
    // fallback name into the setting.
    HRESULT hr = GetAddressBook(setting);
    if (com::Failed(hr)) return hr;
    setting.shown = shown;
    return WriteAddressBookSetting(context_->session.get(), storeId_, entryId_, setting);
}

HRESULT FolderObject::SetAddressBookName(std::string name) {
    AddressBookSetting setting;
    HRESULT hr = GetAddressBook(setting);
    if (com::Failed(hr)) return hr;
    // The shown flag read just before is written back unchanged.
    setting.name = std::move(name);
    return WriteAddressBookSetting(context_->session.get(), storeId_, entryId_, setting);
}

}  // namespace outlook
