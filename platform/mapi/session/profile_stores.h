#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/mapi/imsg_store.h"
#include "platform/mapi/session/session_state.h"

namespace mapi::session {

// A configured store of the profile, as its provider's section describes it.
struct StoreBinding {
    ServiceRecord service;
    ProviderRecord provider;
    PropertyBag section;
    MAPIUID mdb_provider{};
    MAPIUID store_uid{};
    std::filesystem::path path;
};

// Every configured store of the profile, in service order.
std::vector<StoreBinding> ConfiguredStores(ProfileFile& profile);
// The configured store whose UID is `store_uid`.
std::optional<StoreBinding> FindStore(ProfileFile& profile, const MAPIUID& store_uid);

// ConfigureMsgService for a store service: creates the file when missing, opens it and records
// it in the provider's section.
[[nodiscard]] HRESULT ConfigureStore(SessionState& state, const MAPIUID& service_uid,
                                     const PropValues& props);

// Opens the store of `binding` (MDB_WRITE or MAPI_BEST_ACCESS for writing). A store opened for
// the first time in the profile gets the default folder layout.
[[nodiscard]] HRESULT OpenBoundStore(SessionState& state, const StoreBinding& binding, ULONG flags,
                                     com::Ptr<IMsgStore>& store);

}  // namespace mapi::session
