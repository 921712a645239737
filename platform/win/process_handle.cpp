#include "platform/win/process_handle.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

namespace win {

ProcessId CurrentProcessId() {
    return getpid();
}

std::optional<ProcessHandle> ProcessHandle::Open(ProcessId pid) {
    if (pid <= 0) return std::nullopt;
    const long fd = syscall(SYS_pidfd_open, pid, 0);
    if (fd < 0) return std::nullopt;
    return ProcessHandle(static_cast<int>(fd), pid);
}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), pid_(other.pid_) {}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        pid_ = other.pid_;
    }
    return *this;
}

ProcessHandle::~ProcessHandle() {
    if (fd_ >= 0) close(fd_);
}

ProcessHandle::WaitResult ProcessHandle::Wait(std::chrono::milliseconds timeout) const {
    using Clock = std::chrono::steady_clock;
    if (fd_ < 0) return WaitResult::Failed;
    const bool forever = timeout.count() < 0;
    const auto deadline = Clock::now() + (forever ? std::chrono::milliseconds(0) : timeout);
    while (true) {
        int slice = -1;
        if (!forever) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            slice = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
        }
        pollfd entry{fd_, POLLIN, 0};
        const int ready = poll(&entry, 1, slice);
        if (ready > 0) return WaitResult::Ended;
        if (ready < 0 && errno != EINTR) return WaitResult::Failed;
        if (ready == 0 && !forever && Clock::now() >= deadline) return WaitResult::TimedOut;
    }
}

}  // namespace win
