#include "platform/mapi/session/service_admin.h"

#include <exception>

#include "platform/com/object.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/memory_table.h"
#include "platform/mapi/pst/entry_ids.h"
#include "platform/mapi/session/profile_section.h"
#include "platform/mapi/session/profile_stores.h"
#include "platform/mapi/session/service_kinds.h"
#include "platform/mapi/tags.h"

using com::Failed;
using com::Succeeded;

namespace mapi::session {
namespace {

template <class F>
HRESULT Guarded(SessionState& state, F&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        return state.Fail(MAPI_E_CALL_FAILED, std::string("profile: ") + e.what());
    }
}

class ProviderAdmin final : public com::Object<IProviderAdmin> {
public:
    ProviderAdmin(std::shared_ptr<SessionState> state, ServiceRecord service)
        : state_(std::move(state)), service_(std::move(service)) {}

    HRESULT GetProviderTable(ULONG flags, com::Ptr<IMAPITable>& table) override {
        return Guarded(*state_, [&] {
            std::vector<PropValues> rows;
            for (const auto& provider : state_->profile().Providers(service_.uid)) {
                rows.push_back({BinaryProp(PR_PROVIDER_UID, ToBinary(provider.uid)),
                                BinaryProp(PR_SERVICE_UID, ToBinary(service_.uid)),
                                String8Prop(PR_SERVICE_NAME, service_.name),
                                String8Prop(PR_DISPLAY_NAME, service_.display_name)});
            }
            table = CreateMemoryTable(
                rows, {PR_PROVIDER_UID, PR_SERVICE_UID, PR_SERVICE_NAME, PR_DISPLAY_NAME}, flags);
            return S_OK;
        });
    }

    HRESULT OpenProfileSection(const MAPIUID* uid, const com::IID*, ULONG flags,
                               com::Ptr<IProfSect>& section) override {
        return Guarded(*state_, [&] {
            bool known = uid == nullptr;
            for (const auto& provider : state_->profile().Providers(service_.uid))
                known = known || provider.uid == *uid;
            if (!known) return state_->Fail(MAPI_E_NOT_FOUND, "no such provider in the service");
            section = MakeProfileSection(state_, uid ? *uid : service_.uid,
                                         (flags & (MAPI_MODIFY | MAPI_BEST_ACCESS)) != 0);
            return S_OK;
        });
    }

private:
    std::shared_ptr<SessionState> state_;
    ServiceRecord service_;
};

class ServiceAdmin final : public com::Object<IMsgServiceAdmin> {
public:
    explicit ServiceAdmin(std::shared_ptr<SessionState> state) : state_(std::move(state)) {}

    HRESULT GetMsgServiceTable(ULONG flags, com::Ptr<IMAPITable>& table) override {
        return Guarded(*state_, [&] {
            std::vector<PropValues> rows;
            for (const auto& service : state_->profile().Services()) {
                rows.push_back({BinaryProp(PR_SERVICE_UID, ToBinary(service.uid)),
                                String8Prop(PR_SERVICE_NAME, service.name),
                                String8Prop(PR_DISPLAY_NAME, service.display_name)});
            }
            table =
                CreateMemoryTable(rows, {PR_SERVICE_UID, PR_SERVICE_NAME, PR_DISPLAY_NAME}, flags);
            return S_OK;
        });
    }

    HRESULT CreateMsgService(std::string_view service, std::string_view display_name, ULONG,
                             ULONG) override {
        if (!StoreProviderOf(service))
            return state_->Fail(MAPI_E_NOT_FOUND,
                                "unknown message service \"" + std::string(service) + "\"");
        return Guarded(*state_, [&] {
            ServiceRecord record{NewMapiUid(), std::string(service), std::string(display_name)};
            ProviderRecord provider{NewMapiUid(), record.uid};
            PropertyBag service_section;
            service_section.Set(BinaryProp(PR_SERVICE_UID, ToBinary(record.uid)));
            service_section.Set(String8Prop(PR_SERVICE_NAME, record.name));
            service_section.Set(String8Prop(PR_DISPLAY_NAME, record.display_name));
            PropertyBag provider_section;
            provider_section.Set(BinaryProp(PR_SERVICE_UID, ToBinary(record.uid)));
            provider_section.Set(BinaryProp(PR_PROVIDER_UID, ToBinary(provider.uid)));
            state_->profile().AddService(record, provider, service_section, provider_section);
            return S_OK;
        });
    }

    HRESULT ConfigureMsgService(const MAPIUID& uid, ULONG, ULONG,
                                const PropValues& props) override {
        return Guarded(*state_, [&] {
            ForgetStoresOf(uid);
            HRESULT hr = ConfigureStore(*state_, uid, props);
            // A store reconfigured to another file must not be served from the old one.
            if (Succeeded(hr)) ForgetStoresOf(uid);
            return hr;
        });
    }

    HRESULT DeleteMsgService(const MAPIUID& uid) override {
        return Guarded(*state_, [&] {
            ForgetStoresOf(uid);
            if (!state_->profile().DeleteService(uid))
                return state_->Fail(MAPI_E_NOT_FOUND, "no such message service in the profile");
            return S_OK;
        });
    }

    HRESULT AdminProviders(const MAPIUID& uid, ULONG, com::Ptr<IProviderAdmin>& admin) override {
        return Guarded(*state_, [&] {
            auto service = state_->profile().Service(uid);
            if (!service)
                return state_->Fail(MAPI_E_NOT_FOUND, "no such message service in the profile");
            admin = MakeProviderAdmin(state_, *service);
            return S_OK;
        });
    }

private:
    void ForgetStoresOf(const MAPIUID& service_uid) {
        for (const auto& provider : state_->profile().Providers(service_uid)) {
            auto section = state_->profile().Section(provider.uid);
            const PropValue* id = section ? section->Find(PR_ENTRYID) : nullptr;
            const Binary* bytes = id ? id->As<Binary>() : nullptr;
            if (auto parsed = bytes ? pst::ParseStoreEntryId(*bytes) : std::nullopt)
                state_->ForgetStore(parsed->store_uid);
        }
    }

    std::shared_ptr<SessionState> state_;
};

}  // namespace

com::Ptr<IMsgServiceAdmin> MakeServiceAdmin(std::shared_ptr<SessionState> state) {
    return com::MakeObject<ServiceAdmin>(std::move(state));
}

com::Ptr<IProviderAdmin> MakeProviderAdmin(std::shared_ptr<SessionState> state,
                                           const ServiceRecord& service) {
    return com::MakeObject<ProviderAdmin>(std::move(state), service);
}

}  // namespace mapi::session
