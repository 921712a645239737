#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// One fernlink-sync at a time per desktop root: two runs would take turns on the same stores and
// sync logs, and the later one would find its folders synchronised a moment ago and skip them.
// The lock is an advisory lock on "fernlink-sync.lock" in the root, which the system drops with
// the process however it ends.
namespace fernlink::synccli {

class TRootLock {
public:
    // Takes the lock of `root` (which must exist), waiting up to `waitSeconds` for another run to
    // release it; Ctrl-C ends the wait. Nothing, and in `error` why, when it was not had.
    // `waiting` is called once when the lock is busy and a wait begins.
    static std::unique_ptr<TRootLock> Take(const std::filesystem::path& root, int waitSeconds,
                                           const std::function<void()>& waiting,
                                           std::string& error);
    ~TRootLock();
    TRootLock(const TRootLock&) = delete;
    TRootLock& operator=(const TRootLock&) = delete;

private:
    explicit TRootLock(int fd) : fd_(fd) {}
    int fd_;
};

// The lock file of a root.
inline constexpr const char* kRootLockFileName = "fernlink-sync.lock";

}  // namespace fernlink::synccli
