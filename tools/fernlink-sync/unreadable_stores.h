#pragma once

// The personal-folders stores of a profile that cannot be opened at all. The store list skips
// them, so without this a damaged file would read as "no store is set up", and the advice to set
// one up would download everything into a second store.

#include <string>
#include <vector>

#include "platform/mapi/session/imapi_session.h"

namespace fernlink::synccli {

struct TUnreadableStore {
    std::string DisplayName;
    std::string Path;    // the store file; empty when the profile does not say
    std::string Reason;  // "is missing", "is damaged (...)"
};

std::vector<TUnreadableStore> UnreadableStores(mapi::IMAPISession* session);

// "the store file F of store 'S' is damaged (...)".
std::string Describe(const TUnreadableStore& store);

}  // namespace fernlink::synccli
