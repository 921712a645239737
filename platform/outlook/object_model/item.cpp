/*
 * Wraps one MAPI message as a dispatch object. Open resolves the entry identifier through the
 * session and reads the message's store identifier and class in one GetProps call. It then opens
 * the owning store, which Delete uses later, and checks that the store matches when one was named.
 * The constructor registers the common members and, for appointment classes, BusyStatus, whose
 * named-property tag is looked up on every access. After a successful Delete, message_ is null and
 * every member that checks it returns E_FAIL.
 */
#include "platform/outlook/object_model/item.h"

#include "platform/mapi/flags.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/named_prop.h"
#include "platform/mapi/streamed_value.h"
#include "platform/mapi/tags.h"
#include "platform/outlook/object_model/hex_ids.h"
#include "platform/outlook/object_model/interfaces.h"

namespace outlook {
namespace {

constexpr std::int32_t kBusyStatusId = 0x8205;  // PidLidBusyStatus in PSETID_Appointment

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Folding is ASCII-only: adding 32 turns A..Z into a..z, so ipm.appointment matches the
        // prefix. An empty prefix matches any text.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(text[i]) != lower(prefix[i])) return false;
    }
    return true;
}

// Captures the address of the message_ field, not the message, so the getter sees it become null
// after Delete; the field must outlive the getter. A missing or unreadable property reads as an
// empty string with S_OK.
com::DispatchMembers::Getter StringProp(com::Ptr<mapi::IMessage>* message, mapi::PropTag tag) {
    return [message, tag](std::span<com::Variant>, com::Variant& out) {
        if (!*message) return com::E_FAIL;
        mapi::PropValue value;
        HRESULT hr = mapi::HrGetOneProp(message->get(), tag, value);
        if (hr == com::MAPI_E_NOT_ENOUGH_MEMORY)  // too large for GetProps
            hr = mapi::ReadStreamedValue(message->get(), tag, value);
        out = com::Succeeded(hr) ? *value.As<std::string>() : std::string();
        return com::S_OK;
    };
}

com::DispatchMembers::Setter SetStringProp(com::Ptr<mapi::IMessage>* message, mapi::PropTag tag) {
    return [message, tag](std::span<com::Variant>, const com::Variant& value) {
        if (!*message) return com::E_FAIL;
        auto text = value.ToString();
        if (!text) return com::DISP_E_TYPEMISMATCH;
        // This only changes the open message; nothing reaches the store until Save.
        return mapi::HrSetOneProp(message->get(), mapi::String8Prop(tag, *text));
    };
}

}  // namespace

HRESULT ItemObject::Open(ModelContextPtr context, const mapi::Binary& entryId,
                         const mapi::Binary* storeId, com::Ptr<ItemObject>& item) {
    item = nullptr;
    if (!context || !context->session) return com::E_UNEXPECTED;
    ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    // The session resolves the entry on its own. storeId is only checked afterwards, against the
    // store the message reports.
    HRESULT hr =
        context->session->OpenEntry(entryId, nullptr, mapi::MAPI_BEST_ACCESS, type, object);
    if (com::Failed(hr)) return hr;
    auto message = object.As<mapi::IMessage>();
    if (type != mapi::MAPI_MESSAGE || !message) return com::MAPI_E_NOT_FOUND;

    mapi::PropTagArray tags{mapi::PR_STORE_ENTRYID, mapi::PR_MESSAGE_CLASS};
    mapi::PropValues values;
    // Both tags are read in one call, and FindProp lets each one be absent on its own.
    hr = message->GetProps(&tags, 0, values);
    if (com::Failed(hr)) return hr;
    const auto* itemStore = mapi::FindProp(values, mapi::PR_STORE_ENTRYID);
    if (!itemStore) return com::MAPI_E_NOT_FOUND;
    com::Ptr<mapi::IMsgStore> store;
    // This store is kept in the object because Delete opens the parent and the wastebasket through
    // it.
    hr = context->session->OpenMsgStore(0, *itemStore->As<mapi::Binary>(), nullptr,
                                        mapi::MAPI_BEST_ACCESS, store);
    if (com::Failed(hr)) return hr;
    if (storeId != nullptr) {
        // An item asked for in a named store must be of that store.
        ULONG same = 0;
        hr = context->session->CompareEntryIDs(*storeId, *itemStore->As<mapi::Binary>(), 0, same);
        // A failed comparison and a mismatch both come back as MAPI_E_NOT_FOUND.
        if (com::Failed(hr) || !same) return com::MAPI_E_NOT_FOUND;
    }
    const auto* cls = mapi::FindProp(values, mapi::PR_MESSAGE_CLASS);
    item = com::MakeObject<ItemObject>(std::move(context), std::move(store), std::move(message),
                                       entryId, cls ? *cls->As<std::string>() : "IPM.Note");
    return com::S_OK;
}

ItemObject::ItemObject(ModelContextPtr context, com::Ptr<mapi::IMsgStore> store,
                       com::Ptr<mapi::IMessage> message, mapi::Binary entryId,
                       std::string messageClass)
    : context_(std::move(context)),
      store_(std::move(store)),
      message_(std::move(message)),
      entryId_(std::move(entryId)),
      messageClass_(std::move(messageClass)) {
    members()
        .Property("EntryID",
                  [this](std::span<com::Variant>, com::Variant& out) {
                      out = BinToHex(entryId_);
                      return com::S_OK;
                  })
        .Property("MessageClass", StringProp(&message_, mapi::PR_MESSAGE_CLASS))
        .Property("Subject", StringProp(&message_, mapi::PR_SUBJECT),
                  SetStringProp(&message_, mapi::PR_SUBJECT))
        .Property("Body", StringProp(&message_, mapi::PR_BODY),
                  SetStringProp(&message_, mapi::PR_BODY))
        .Method("Save", [this](std::span<com::Variant>, com::Variant&) { return Save(); })
        .Method("Delete", [this](std::span<com::Variant>, com::Variant&) { return Delete(); });
    // Other items get no BusyStatus member at all.
    if (IsAppointment()) {
        members().Property(
            "BusyStatus",
            [this](std::span<com::Variant>, com::Variant& out) {
                std::int32_t status = 0;
                HRESULT hr = GetBusyStatus(status);
                if (com::Failed(hr)) return hr;
                out = status;
                return com::S_OK;
            },
            [this](std::span<com::Variant>, const com::Variant& value) {
                auto status = value.ToInt32();
                if (!status) return com::DISP_E_TYPEMISMATCH;
                return SetBusyStatus(*status);
            });
    }
}

bool ItemObject::IsAppointment() const {
    return StartsWithNoCase(messageClass_, "IPM.Appointment");
}

HRESULT ItemObject::BusyStatusTag(mapi::PropTag& tag) const {
    if (!message_) return com::E_FAIL;
    std::vector<mapi::PropTag> tags;
    HRESULT hr = message_->GetIDsFromNames({mapi::NamedId(mapi::PSETID_Appointment, kBusyStatusId)},
                                           mapi::MAPI_CREATE, tags);
    if (com::Failed(hr)) return hr;
    // Exactly one result is expected; a PT_ERROR type means the name could not be mapped.
    if (tags.size() != 1 || mapi::PROP_TYPE(tags[0]) == mapi::PT_ERROR) return com::E_FAIL;
    // The tag is given the PT_LONG type that both reads and writes of the status use.
    tag = mapi::CHANGE_PROP_TYPE(tags[0], mapi::PT_LONG);
    return com::S_OK;
}

HRESULT ItemObject::GetBusyStatus(std::int32_t& status) const {
    // olBusy is the answer when the property has never been set. It is also left in status when
    // the tag lookup fails.
    status = olBusy;
    mapi::PropTag tag = 0;
    HRESULT hr = BusyStatusTag(tag);
    if (com::Failed(hr)) return hr;
    mapi::PropValue value;
    if (com::Succeeded(mapi::HrGetOneProp(message_.get(), tag, value))) {
        status = *value.As<std::int32_t>();
    }
    return com::S_OK;
}

HRESULT ItemObject::SetBusyStatus(std::int32_t status) {
    // Only olFree through olOutOfOffice, 0 to 3, are accepted; 4 or -1 gives E_INVALIDARG.
    if (status < olFree || status > olOutOfOffice) return com::E_INVALIDARG;
    mapi::PropTag tag = 0;
    HRESULT hr = BusyStatusTag(tag);
    if (com::Failed(hr)) return hr;
    return mapi::HrSetOneProp(message_.get(), mapi::LongProp(tag, status));
}

HRESULT ItemObject::Save() {
    if (!message_) return com::E_FAIL;
    // KEEP_OPEN_READWRITE leaves the message open, so later edits and further Save calls keep
    // working.
    return message_->SaveChanges(mapi::KEEP_OPEN_READWRITE);
}

HRESULT ItemObject::Delete() {
    if (!message_) return com::E_FAIL;
    mapi::PropValue parentId;
    HRESULT hr = mapi::HrGetOneProp(message_.get(), mapi::PR_PARENT_ENTRYID, parentId);
    if (com::Failed(hr)) return hr;
    ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    hr = store_->OpenEntry(*parentId.As<mapi::Binary>(), nullptr, mapi::MAPI_BEST_ACCESS, type,
                           object);
    if (com::Failed(hr)) return hr;
    auto parent = object.As<mapi::IMAPIFolder>();
    if (!parent) return com::E_FAIL;

    mapi::PropValue wastebasketId;
    hr = mapi::HrGetOneProp(store_.get(), mapi::PR_IPM_WASTEBASKET_ENTRYID, wastebasketId);
    if (com::Failed(hr)) return hr;
    ULONG inWastebasket = 0;
    // Comparing the parent with the store's wastebasket decides between a permanent delete and a
    // move.
    hr = store_->CompareEntryIDs(*parentId.As<mapi::Binary>(), *wastebasketId.As<mapi::Binary>(), 0,
                                 inWastebasket);
    if (com::Failed(hr)) return hr;

    mapi::EntryList list{entryId_};
    if (inWastebasket) {
        hr = parent->DeleteMessages(list, 0);
    } else {
        object = nullptr;
        hr = store_->OpenEntry(*wastebasketId.As<mapi::Binary>(), nullptr, mapi::MAPI_BEST_ACCESS,
                               type, object);
        if (com::Failed(hr)) return hr;
        auto wastebasket = object.As<mapi::IMAPIFolder>();
        if (!wastebasket) return com::E_FAIL;
        hr = parent->CopyMessages(list, nullptr, wastebasket.get(), mapi::MESSAGE_MOVE);
    }
    // A success code other than S_OK is reported as MAPI_E_NOT_FOUND, and message_ is kept.
    if (hr != com::S_OK) return com::Failed(hr) ? hr : com::MAPI_E_NOT_FOUND;
    message_ = nullptr;
    return com::S_OK;
}

}  // namespace outlook
