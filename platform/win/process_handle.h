#pragma once

#include <chrono>
#include <optional>

namespace win {

using ProcessId = int;

// Waits without a time limit.
inline constexpr std::chrono::milliseconds INFINITE_WAIT{-1};

// The identifier of the calling process.
ProcessId CurrentProcessId();

// A handle on any process of the machine (a pidfd), closed when the object goes. Holding it keeps
// the identifier from naming another process later, as a Windows process handle does.
class ProcessHandle {
public:
    enum class WaitResult { Ended, TimedOut, Failed };

    // Opens the process; nothing when it does not exist (already ended and reaped, never existed,
    // an identifier of 0 or below).
    [[nodiscard]] static std::optional<ProcessHandle> Open(ProcessId pid);

    ProcessHandle(ProcessHandle&& other) noexcept;
    ProcessHandle& operator=(ProcessHandle&& other) noexcept;
    ~ProcessHandle();

    // Waits until the process has ended (also when it is a child nobody reaped yet) or `timeout`
    // has passed; INFINITE_WAIT (or any negative time) waits without a limit.
    [[nodiscard]] WaitResult Wait(std::chrono::milliseconds timeout) const;

    ProcessId pid() const { return pid_; }

private:
    ProcessHandle(int fd, ProcessId pid) : fd_(fd), pid_(pid) {}

    int fd_ = -1;
    ProcessId pid_ = 0;
};

}  // namespace win
