#include "platform/win/process_start.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/win/command_line.h"

extern char** environ;

namespace win {
namespace {

std::error_code SystemError(int code) {
    return {code, std::generic_category()};
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// The file to execute for `program`: itself when it names a path, else the first executable match
// in PATH, as execvp would find it.
SysResult<std::string> FindProgram(const std::string& program) {
    if (program.empty()) return Failed{SystemError(ENOENT)};
    if (program.find('/') != std::string::npos) return program;
    const char* pathVar = std::getenv("PATH");
    std::string_view dirs = pathVar != nullptr ? pathVar : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const auto colon = dirs.find(':');
        const std::string_view dir = colon == 0 || dirs.empty() ? "." : dirs.substr(0, colon);
        std::string candidate = std::string(dir) + "/" + program;
        if (IsExecutableFile(candidate)) return candidate;
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return Failed{SystemError(ENOENT)};
}

std::vector<char*> ArgvPointers(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const auto& arg : argv)
        pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Reads exactly sizeof(T) bytes; false at end of file (the writer closed without writing).
template <typename T>
bool ReadWhole(int fd, T& value) {
    auto* bytes = reinterpret_cast<char*>(&value);
    std::size_t got = 0;
    while (got < sizeof(T)) {
        const ssize_t n = read(fd, bytes + got, sizeof(T) - got);
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

class Pipe {
public:
    Pipe() {
        if (pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool ok() const { return fds_[0] >= 0; }
    int read_end() const { return fds_[0]; }
    int write_end() const { return fds_[1]; }
    void CloseRead() { CloseFd(fds_[0]); }
    void CloseWrite() { CloseFd(fds_[1]); }

private:
    static void CloseFd(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    int fds_[2];
};

// Only async-signal-safe calls from here on: the caller may have other threads.
[[noreturn]] void ExecGrandchild(const char* file, char* const* argv, int errorFd) {
    if (errorFd < 3) errorFd = fcntl(errorFd, F_DUPFD_CLOEXEC, 3);  // keep it off the std streams
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &standard, nullptr);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (null > 2) close(null);
    }
    // Nothing of the caller's open files but the error pipe (close-on-exec) reaches the program.
    if (errorFd > 3) close_range(3, errorFd - 1, 0);
    close_range(errorFd + 1, ~0U, 0);
    execve(file, argv, environ);
    const int error = errno;
    [[maybe_unused]] auto ignored = write(errorFd, &error, sizeof error);
    _exit(127);
}

}  // namespace

SysResult<ProcessId> StartDetached(std::string_view commandLine) {
    return StartDetached(ParseCommandLine(commandLine));
}

SysResult<ProcessId> StartDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return Failed{SystemError(EINVAL)};
    auto file = FindProgram(argv.front());
    if (!file) return Failed{file.error()};
    std::vector<char*> pointers = ArgvPointers(argv);

    // Two forks: the intermediate child starts a new session, forks the program and exits at
    // once, so the program is adopted by init and never becomes the caller's zombie. The pid pipe
    // carries the program's identifier back; the error pipe carries errno when execve fails and
    // simply closes when it succeeds.
    Pipe pidPipe;
    Pipe errorPipe;
    if (!pidPipe.ok() || !errorPipe.ok()) return Failed{SystemError(errno)};
    const pid_t middle = fork();
    if (middle < 0) return Failed{SystemError(errno)};
    if (middle == 0) {
        setsid();
        const pid_t program = fork();
        if (program == 0)
            ExecGrandchild(file.value().c_str(), pointers.data(), errorPipe.write_end());
        const int report = program > 0 ? program : -errno;
        [[maybe_unused]] auto ignored = write(pidPipe.write_end(), &report, sizeof report);
        _exit(0);
    }
    pidPipe.CloseWrite();
    errorPipe.CloseWrite();
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int report = 0;
    if (!ReadWhole(pidPipe.read_end(), report)) return Failed{SystemError(ECHILD)};
    if (report < 0) return Failed{SystemError(-report)};
    int execError = 0;
    if (ReadWhole(errorPipe.read_end(), execError)) return Failed{SystemError(execError)};
    return ProcessId{report};
}

SysResult<int> RunAndWait(std::string_view commandLine) {
    return RunAndWait(ParseCommandLine(commandLine));
}

SysResult<int> RunAndWait(const std::vector<std::string>& argv) {
    if (argv.empty()) return Failed{SystemError(EINVAL)};
    auto file = FindProgram(argv.front());
    if (!file) return Failed{file.error()};
    std::vector<char*> pointers = ArgvPointers(argv);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    pid_t child = 0;
    const int rc =
        posix_spawn(&child, file.value().c_str(), &actions, &attributes, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) return Failed{SystemError(rc)};

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return Failed{SystemError(errno)};
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace win
