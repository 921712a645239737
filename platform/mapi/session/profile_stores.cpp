#include "platform/mapi/session/profile_stores.h"

#include <system_error>

#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/pst/entry_ids.h"
#include "platform/mapi/pst/pst_provider.h"
#include "platform/mapi/session/default_layout.h"
#include "platform/mapi/session/service_kinds.h"
#include "platform/mapi/tags.h"

using com::Failed;
using com::Succeeded;

namespace mapi::session {
namespace {

const std::string* StringIn(const PropertyBag& bag, PropTag tag) {
    const PropValue* value = bag.Find(tag);
    return value ? value->As<std::string>() : nullptr;
}

std::optional<std::string> StringArgument(const PropValues& props, PropTag tag) {
    for (const auto& value : props) {
        if (PROP_ID(value.tag) != PROP_ID(tag)) continue;
        if (const auto* text = value.As<std::string>()) return *text;
        PropertyBag bag;
        if (ValueMatchesTag(value)) {
            bag.Set(value);
            PropValue converted = bag.Get(tag);
            if (const auto* text = converted.As<std::string>()) return *text;
        }
    }
    return std::nullopt;
}

std::optional<StoreBinding> BindingOf(const ServiceRecord& service, const ProviderRecord& provider,
                                      PropertyBag section) {
    const PropValue* entry_id = section.Find(PR_ENTRYID);
    const Binary* bytes = entry_id ? entry_id->As<Binary>() : nullptr;
    const std::string* path = StringIn(section, PR_PST_PATH);
    if (!bytes || !path) return std::nullopt;
    auto parsed = pst::ParseStoreEntryId(*bytes);
    if (!parsed) return std::nullopt;
    StoreBinding binding{service,           provider, std::move(section), parsed->provider_uid,
                         parsed->store_uid, *path};
    return binding;
}

}  // namespace

std::vector<StoreBinding> ConfiguredStores(ProfileFile& profile) {
    std::vector<StoreBinding> stores;
    for (const auto& service : profile.Services()) {
        for (const auto& provider : profile.Providers(service.uid)) {
            auto section = profile.Section(provider.uid);
            if (!section) continue;
            if (auto binding = BindingOf(service, provider, std::move(*section)))
                stores.push_back(std::move(*binding));
        }
    }
    return stores;
}

std::optional<StoreBinding> FindStore(ProfileFile& profile, const MAPIUID& store_uid) {
    for (auto& binding : ConfiguredStores(profile)) {
        if (binding.store_uid == store_uid) return std::move(binding);
    }
    return std::nullopt;
}

HRESULT ConfigureStore(SessionState& state, const MAPIUID& service_uid, const PropValues& props) {
    ProfileFile& profile = state.profile();
    auto service = profile.Service(service_uid);
    if (!service) return state.Fail(MAPI_E_NOT_FOUND, "no such message service in the profile");
    auto mdb_provider = StoreProviderOf(service->name);
    auto providers = profile.Providers(service_uid);
    if (!mdb_provider || providers.size() != 1)
        return state.Fail(MAPI_E_NO_SUPPORT, "the service \"" + service->name +
                                                 "\" keeps no store that can be configured");
    const ProviderRecord& provider = providers.front();
    PropertyBag section = profile.Section(provider.uid).value_or(PropertyBag{});

    std::optional<std::string> path = StringArgument(props, PR_PST_PATH);
    if (!path) {
        if (const std::string* kept = StringIn(section, PR_PST_PATH)) path = *kept;
    }
    if (!path || path->empty())
        return state.Fail(MAPI_E_UNCONFIGURED, "the service has no store file (PR_PST_PATH)");
    std::optional<std::string> display_name = StringArgument(props, PR_DISPLAY_NAME);
    if (!display_name) {
        const std::string* kept = StringIn(section, PR_DISPLAY_NAME);
        display_name = kept ? *kept : service->display_name;
    }

    std::error_code ec;
    std::filesystem::path file = std::filesystem::absolute(*path, ec);
    if (ec) file = *path;
    std::string error;
    if (!std::filesystem::exists(file, ec)) {
        HRESULT hr = pst::CreateStore(file, *display_name, &error);
        if (Failed(hr)) return state.Fail(hr, error);
    }
    com::Ptr<IMsgStore> store;
    HRESULT hr = pst::OpenStore(file, MDB_WRITE, *mdb_provider, store, &error);
    if (Failed(hr)) return state.Fail(hr, error);
    if (StringArgument(props, PR_DISPLAY_NAME)) {
        hr = HrSetOneProp(store.get(), String8Prop(PR_DISPLAY_NAME, *display_name));
        if (Failed(hr)) return state.Fail(hr, "cannot name the store " + file.string());
    }
    PropValue entry_id;
    hr = HrGetOneProp(store.get(), PR_ENTRYID, entry_id);
    if (Failed(hr) || !entry_id.As<Binary>())
        return state.Fail(MAPI_E_CALL_FAILED, "the store " + file.string() + " has no entry id");

    section.Set(String8Prop(PR_PST_PATH, file.string()));
    section.Set(String8Prop(PR_DISPLAY_NAME, *display_name));
    section.Set(entry_id);
    section.Set(BinaryProp(PR_SERVICE_UID, ToBinary(service_uid)));
    section.Set(BinaryProp(PR_PROVIDER_UID, ToBinary(provider.uid)));
    section.Set(BinaryProp(PR_MDB_PROVIDER, ToBinary(*mdb_provider)));
    PropertyBag service_section = profile.Section(service_uid).value_or(PropertyBag{});
    service_section.Set(String8Prop(PR_PST_PATH, file.string()));
    service_section.Set(String8Prop(PR_DISPLAY_NAME, *display_name));
    if (!profile.WriteSections({{provider.uid, section}, {service_uid, service_section}}))
        return state.Fail(MAPI_E_NOT_FOUND, "the service left the profile while being configured");
    return S_OK;
}

HRESULT OpenBoundStore(SessionState& state, const StoreBinding& binding, ULONG flags,
                       com::Ptr<IMsgStore>& store) {
    com::Ptr<IMsgStore> writable = state.CachedStore(binding.store_uid);
    std::string error;
    if (!writable) {
        HRESULT hr =
            pst::OpenStore(binding.path, MDB_WRITE, binding.mdb_provider, writable, &error);
        if (Failed(hr)) return state.Fail(hr, error);
        PropValue entry_id;
        hr = HrGetOneProp(writable.get(), PR_ENTRYID, entry_id);
        const Binary* bytes = entry_id.As<Binary>();
        auto parsed = bytes ? pst::ParseStoreEntryId(*bytes) : std::nullopt;
        if (Failed(hr) || !parsed || parsed->store_uid != binding.store_uid)
            return state.Fail(MAPI_E_CORRUPT_STORE,
                              binding.path.string() + " holds another store than the profile's");
        hr = EnsureDefaultLayout(writable.get());
        if (Failed(hr))
            return state.Fail(hr, "cannot make the default folders of " + binding.path.string());
        state.CacheStore(binding.store_uid, writable);
    }
    if (flags & (MDB_WRITE | MAPI_BEST_ACCESS)) {
        store = writable;
        return S_OK;
    }
    HRESULT hr = pst::OpenStore(binding.path, 0, binding.mdb_provider, store, &error);
    return Failed(hr) ? state.Fail(hr, error) : S_OK;
}

}  // namespace mapi::session
