/*
 * Takes an exclusive flock on a lock file in the desktop root. It polls every 100 ms until the
 * lock is had, the wait runs out, or a cancel is requested. It then writes its own process id into
 * the file, for the busy message of later runs. TRootLock owns the descriptor, and closing it in
 * the destructor releases the lock.
 */
#include "tools/fernlink-sync/root_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "tools/fernlink-sync/cancel_signal.h"

namespace fernlink::synccli {

namespace {

// The process id the holder wrote, for the message; empty when unreadable.
std::string HolderOf(int fd) {
    // Reads at most 31 bytes from the start, so the buffer always stays terminated. Trailing
    // newlines and spaces are dropped, and any other non-digit empties the result: "1234\n" gives
    // "1234", "12a" gives "".
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return {};
    std::string pid(text, static_cast<std::size_t>(n));
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' '))
        pid.pop_back();
    return pid.find_first_not_of("0123456789") == std::string::npos ? pid : std::string();
}

}  // namespace

std::unique_ptr<TRootLock> TRootLock::Take(const std::filesystem::path& root, int waitSeconds,
                                           const std::function<void()>& waiting,
                                           std::string& error) {
    const std::filesystem::path file = root / kRootLockFileName;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot open the lock " + file.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    // Wrapped before the loop, so every failure return below closes the descriptor with it.
    std::unique_ptr<TRootLock> lock(new TRootLock(fd));
    // With waitSeconds 0 the deadline has already passed at the first busy answer, so there is no
    // wait and `waiting` is never called.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    bool told = false;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        // Only EWOULDBLOCK means another holder; any other error is reported at once.
        if (errno != EWOULDBLOCK) {
            error = "cannot lock " + file.string() + ": " + std::strerror(errno);
            return nullptr;
        }
        if (CancelRequested() || std::chrono::steady_clock::now() >= deadline) {
            const std::string holder = HolderOf(fd);
            error = "folder busy: another fernlink-sync" +
                    (holder.empty() ? std::string() : " (process " + holder + ")") +
                    " is synchronising " + root.string() +
                    (waitSeconds > 0 ? "; gave up after " + std::to_string(waitSeconds) + " s"
                                     : "; use --wait SECONDS to wait for it");
            return nullptr;
        }
        // The callback runs only once, before the first sleep.
        if (!told && waiting) waiting();
        told = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Truncating first leaves no digits of a longer, older id behind. A failed write is ignored,
    // since the id only feeds the message.
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    return lock;
}

TRootLock::~TRootLock() {
    ::close(fd_);  // drops the lock
}

}  // namespace fernlink::synccli
