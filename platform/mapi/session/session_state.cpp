#include "platform/mapi/session/session_state.h"

namespace mapi::session {

HRESULT SessionState::Fail(HRESULT hr, std::string text) {
    std::lock_guard lock(mutex_);
    last_errors_[std::this_thread::get_id()] = std::move(text);
    return hr;
}

std::string SessionState::LastError() {
    std::lock_guard lock(mutex_);
    auto it = last_errors_.find(std::this_thread::get_id());
    return it == last_errors_.end() ? std::string() : it->second;
}

com::Ptr<IMsgStore> SessionState::CachedStore(const MAPIUID& store_uid) {
    std::lock_guard lock(mutex_);
    auto it = stores_.find(store_uid);
    return it == stores_.end() ? com::Ptr<IMsgStore>() : it->second;
}

void SessionState::CacheStore(const MAPIUID& store_uid, com::Ptr<IMsgStore> store) {
    std::lock_guard lock(mutex_);
    stores_[store_uid] = std::move(store);
}

void SessionState::ForgetStore(const MAPIUID& store_uid) {
    std::lock_guard lock(mutex_);
    stores_.erase(store_uid);
}

}  // namespace mapi::session
