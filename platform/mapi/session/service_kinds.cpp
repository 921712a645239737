#include "platform/mapi/session/service_kinds.h"

#include "platform/mapi/pst/pst_provider.h"

namespace mapi::session {

std::optional<MAPIUID> StoreProviderOf(std::string_view service_name) {
    if (service_name == kPersonalFoldersService || service_name == kInterstorService)
        return pst::kPersonalFoldersProviderUid;
    if (service_name == kOtherStoreService) return kOtherStoreProviderUid;
    return std::nullopt;
}

}  // namespace mapi::session
