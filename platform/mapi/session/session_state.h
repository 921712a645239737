#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/com/ptr.h"
#include "platform/mapi/imsg_store.h"
#include "platform/mapi/session/profile_file.h"

namespace mapi::session {

// What a session shares with the administration objects it hands out: the profile, the stores
// it has opened for writing (one object per store, used by every thread) and the text of each
// thread's last failure.
class SessionState {
public:
    explicit SessionState(std::unique_ptr<ProfileFile> profile) : profile_(std::move(profile)) {}

    ProfileFile& profile() { return *profile_; }

    // Records `text` as the calling thread's last failure and returns `hr`.
    HRESULT Fail(HRESULT hr, std::string text);
    std::string LastError();

    com::Ptr<IMsgStore> CachedStore(const MAPIUID& store_uid);
    void CacheStore(const MAPIUID& store_uid, com::Ptr<IMsgStore> store);
    void ForgetStore(const MAPIUID& store_uid);

private:
    std::unique_ptr<ProfileFile> profile_;
    std::mutex mutex_;
    std::map<std::thread::id, std::string> last_errors_;
    std::map<MAPIUID, com::Ptr<IMsgStore>> stores_;
};

}  // namespace mapi::session
