#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/com/object.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/pst/entry_ids.h"
#include "platform/mapi/session/logon.h"
#include "platform/mapi/session/mapi_init.h"
#include "platform/mapi/session/profile_stores.h"
#include "platform/mapi/session/service_admin.h"
#include "platform/mapi/table_view.h"
#include "platform/mapi/tags.h"

using com::Failed;
using com::Succeeded;

namespace mapi {
namespace {

using session::ProfileFile;
using session::SessionState;

HRESULT Report(HRESULT hr, std::string text, std::string* error) {
    if (error) *error = std::move(text);
    return hr;
}

class BagSource final : public PropSource {
public:
    explicit BagSource(const PropertyBag& bag) : bag_(bag) {}
    std::optional<PropValue> Lookup(PropTag tag) const override {
        const PropValue* value = bag_.Find(tag);
        return value ? std::optional<PropValue>(*value) : std::nullopt;
    }

private:
    const PropertyBag& bag_;
};

// The store table reads the profile each time it is read, so it follows services as they come
// and go.
class StoreRows final : public RowProvider {
public:
    explicit StoreRows(std::shared_ptr<SessionState> state) : state_(std::move(state)) {}

    HRESULT ForEachRow(const std::function<bool(const PropSource&)>& visit) override {
        try {
            for (const auto& store : session::ConfiguredStores(state_->profile())) {
                PropertyBag row;
                for (PropTag tag : {PR_ENTRYID, PR_DISPLAY_NAME, PR_MDB_PROVIDER, PR_SERVICE_UID,
                                    PR_PROVIDER_UID}) {
                    if (const PropValue* value = store.section.Find(tag)) row.Set(*value);
                }
                if (!visit(BagSource(row))) break;
            }
            return S_OK;
        } catch (const std::exception& e) {
            return state_->Fail(MAPI_E_CALL_FAILED, std::string("profile: ") + e.what());
        }
    }
    PropTagArray DefaultColumns() const override {
        return {PR_ENTRYID, PR_DISPLAY_NAME, PR_MDB_PROVIDER, PR_SERVICE_UID, PR_PROVIDER_UID};
    }

private:
    std::shared_ptr<SessionState> state_;
};

class AddressBook final : public com::Object<IAddrBook> {};

class Session final : public com::Object<IMAPISession> {
public:
    explicit Session(std::shared_ptr<SessionState> state) : state_(std::move(state)) {}

    HRESULT GetLastError(HRESULT, ULONG, std::string& text) override {
        text = state_->LastError();
        return S_OK;
    }

    HRESULT GetMsgStoresTable(ULONG flags, com::Ptr<IMAPITable>& table) override {
        if (!MAPIInitializedOnThisThread()) return NotInitialized();
        table = CreateTableView(std::make_shared<StoreRows>(state_), flags);
        return S_OK;
    }

    HRESULT OpenMsgStore(ULONG, EntryIdRef entry_id, const com::IID*, ULONG flags,
                         com::Ptr<IMsgStore>& store) override {
        if (!MAPIInitializedOnThisThread()) return NotInitialized();
        auto parsed = pst::ParseStoreEntryId(entry_id);
        if (!parsed) return state_->Fail(MAPI_E_INVALID_ENTRYID, "not a store entry id");
        return OpenStoreByUid(parsed->store_uid, &parsed->provider_uid, flags, store);
    }

    HRESULT OpenEntry(EntryIdRef entry_id, const com::IID* iid, ULONG flags, ULONG& object_type,
                      com::Ptr<com::IUnknown>& object) override {
        if (!MAPIInitializedOnThisThread()) return NotInitialized();
        if (auto id = pst::ParseObjectEntryId(entry_id)) {
            com::Ptr<IMsgStore> store;
            HRESULT hr = OpenStoreByUid(id->store_uid, nullptr, MAPI_BEST_ACCESS, store);
            if (Failed(hr)) return hr;
            return store->OpenEntry(entry_id, iid, flags, object_type, object);
        }
        if (pst::ParseStoreEntryId(entry_id)) {
            com::Ptr<IMsgStore> store;
            HRESULT hr = OpenMsgStore(0, entry_id, iid, flags, store);
            if (Failed(hr)) return hr;
            object_type = MAPI_STORE;
            object = store;
            return S_OK;
        }
        return state_->Fail(MAPI_E_INVALID_ENTRYID, "not an entry id of this profile");
    }

    HRESULT CompareEntryIDs(EntryIdRef a, EntryIdRef b, ULONG, ULONG& result) override {
        auto object_a = pst::ParseObjectEntryId(a);
        auto object_b = pst::ParseObjectEntryId(b);
        auto store_a = object_a ? std::nullopt : pst::ParseStoreEntryId(a);
        auto store_b = object_b ? std::nullopt : pst::ParseStoreEntryId(b);
        if ((!object_a && !store_a) || (!object_b && !store_b)) return MAPI_E_INVALID_ENTRYID;
        bool same = false;
        if (object_a && object_b) {
            same = object_a->store_uid == object_b->store_uid && object_a->node == object_b->node;
        } else if (store_a && store_b) {
            same = store_a->store_uid == store_b->store_uid &&
                   store_a->provider_uid == store_b->provider_uid;
        }
        result = same ? MAPI_TRUE : MAPI_FALSE;
        return S_OK;
    }

    HRESULT AdminServices(ULONG, com::Ptr<IMsgServiceAdmin>& admin) override {
        if (!MAPIInitializedOnThisThread()) return NotInitialized();
        admin = session::MakeServiceAdmin(state_);
        return S_OK;
    }

    HRESULT OpenAddressBook(ULONG, const com::IID*, ULONG, com::Ptr<IAddrBook>& book) override {
        if (!MAPIInitializedOnThisThread()) return NotInitialized();
        book = com::MakeObject<AddressBook>();
        return S_OK;
    }

private:
    HRESULT NotInitialized() {
        return state_->Fail(MAPI_E_NOT_INITIALIZED, "MAPIInitialize was not called on this thread");
    }

    HRESULT OpenStoreByUid(const MAPIUID& store_uid, const MAPIUID* provider_uid, ULONG flags,
                           com::Ptr<IMsgStore>& store) {
        try {
            auto binding = session::FindStore(state_->profile(), store_uid);
            if (!binding || (provider_uid && binding->mdb_provider != *provider_uid))
                return state_->Fail(MAPI_E_NOT_FOUND, "the store is not in the profile");
            // The path comes from the profile, never from the entry id the caller handed in.
            return session::OpenBoundStore(*state_, *binding, flags, store);
        } catch (const std::exception& e) {
            return state_->Fail(MAPI_E_CALL_FAILED, std::string("profile: ") + e.what());
        }
    }

    std::shared_ptr<SessionState> state_;
};

}  // namespace

HRESULT CreateProfile(std::string_view name, std::string* error) {
    if (!ProfileFile::IsValidName(name))
        return Report(MAPI_E_INVALID_PARAMETER, "bad profile name \"" + std::string(name) + "\"",
                      error);
    std::filesystem::path file = ProfileFile::PathOf(name);
    if (file.empty()) return Report(MAPI_E_CALL_FAILED, "the desktop root is unknown", error);
    std::error_code ec;
    if (std::filesystem::exists(file, ec))
        return Report(MAPI_E_COLLISION, "the profile \"" + std::string(name) + "\" exists", error);
    try {
        ProfileFile profile(file, true);
        return S_OK;
    } catch (const std::exception& e) {
        return Report(MAPI_E_CALL_FAILED, std::string("profile: ") + e.what(), error);
    }
}

HRESULT DeleteProfile(std::string_view name, std::string* error) {
    std::filesystem::path file = ProfileFile::PathOf(name);
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec))
        return Report(MAPI_E_NOT_FOUND, "no profile \"" + std::string(name) + "\"", error);
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(file.string() + suffix, ec);
    return S_OK;
}

HRESULT MAPILogonEx(ULONG, std::string_view profile, std::string_view, ULONG,
                    com::Ptr<IMAPISession>& session, std::string* error) {
    if (!MAPIInitializedOnThisThread())
        return Report(MAPI_E_NOT_INITIALIZED, "MAPIInitialize was not called on this thread",
                      error);
    std::filesystem::path file = ProfileFile::PathOf(profile);
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec))
        return Report(MAPI_E_LOGON_FAILED, "no profile \"" + std::string(profile) + "\"", error);
    try {
        auto state = std::make_shared<SessionState>(std::make_unique<ProfileFile>(file, true));
        session = com::MakeObject<Session>(std::move(state));
        return S_OK;
    } catch (const std::exception& e) {
        return Report(MAPI_E_LOGON_FAILED, std::string("profile: ") + e.what(), error);
    }
}

}  // namespace mapi
