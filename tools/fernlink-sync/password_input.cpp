/*
 * Reads a password in one of three ways: from the controlling terminal with echo off, from the
 * first output line of a shell command, or as one line of a stream. The terminal path wraps
 * /dev/tty in TTerminal, whose destructor restores the saved settings on every return.
 * ReadPasswordFromTerminal turns echo off, writes the prompt, then reads until a newline, giving
 * up once CancelRequested turns true. The command path forks /bin/sh, collects its output through
 * a pipe, and reaps the child before judging its exit status.
 */
#include "tools/fernlink-sync/password_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/fernlink-sync/cancel_signal.h"

namespace fernlink::synccli {

namespace {

// Owns the terminal descriptor and puts its echo back however the prompt ends.
class TTerminal {
public:
    // O_NOCTTY keeps the terminal from becoming this process's controlling one. When there is no
    // terminal the descriptor is -1 and Valid is false.
    TTerminal() : fd_(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY)) {}
    ~TTerminal() {
        // Restores the settings only if EchoOff changed them; TCSAFLUSH drops any unread input
        // left from the prompt.
        if (echoOff_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
        if (fd_ >= 0) ::close(fd_);
    }
    TTerminal(const TTerminal&) = delete;
    TTerminal& operator=(const TTerminal&) = delete;

    bool Valid() const { return fd_ >= 0; }

    bool EchoOff() {
        if (::tcgetattr(fd_, &saved_) != 0) return false;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL still shows the newline, so the cursor moves on after Enter while the typed
        // characters stay hidden.
        quiet.c_lflag |= ECHONL;
        echoOff_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
        return echoOff_;
    }

    // A write interrupted by a signal is retried, and a partial write is resumed. An error or a
    // zero-byte write stops silently, and the rest of the prompt is lost.
    void Write(std::string_view text) {
        while (!text.empty()) {
            const ssize_t n = ::write(fd_, text.data(), text.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // One line; waits in poll so that a cancel signal ends the wait even though reads restart.
    std::optional<std::string> ReadLine() {
        std::string line;
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, -1) < 0) {
                // A signal that is not a cancel resumes the wait. A cancel, or any other poll
                // error, ends it with nothing.
                if (errno == EINTR && !CancelRequested()) continue;
                return std::nullopt;
            }
            if (CancelRequested()) return std::nullopt;
            char c = 0;
            // One byte per read, so nothing past the newline is consumed.
            const ssize_t n = ::read(fd_, &c, 1);
            if (n < 0 && errno == EINTR) continue;
            // End of input before a newline gives nothing, and any part of a line already read is
            // dropped.
            if (n <= 0) return std::nullopt;
            if (c == '\n') break;
            line.push_back(c);
        }
        // Strips a trailing CR, so "secret\r\n" gives "secret".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }

private:
    int fd_;
    bool echoOff_ = false;
    termios saved_{};
};

}  // namespace

std::optional<std::string> ReadPasswordFromTerminal(std::string_view prompt) {
    TTerminal terminal;
    if (!terminal.Valid()) return std::nullopt;
    // Echo goes off before the prompt shows, so nothing typed after it can appear.
    if (!terminal.EchoOff()) return std::nullopt;
    terminal.Write(prompt);
    return terminal.ReadLine();
}

std::optional<std::string> RunPasswordCommand(const std::string& command, std::string& error) {
    int pipe[2];
    // Both ends carry close-on-exec. The dup2 in the child makes a copy without the flag, so the
    // command keeps only the write end, as its standard output.
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        error = std::string("cannot run the password command: ") + std::strerror(errno);
        return std::nullopt;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Standard input from /dev/null keeps the command from reading this process's own input.
        // Standard error stays shared, so the command's messages still reach the user.
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) ::dup2(null, STDIN_FILENO);
        ::dup2(pipe[1], STDOUT_FILENO);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe[1]);
    // The parent closes its write end before reading; otherwise the read below would never see end
    // of file.
    if (pid < 0) {
        ::close(pipe[0]);
        error = std::string("cannot run the password command: ") + std::strerror(errno);
        return std::nullopt;
    }
    std::string output;
    char chunk[256];
    for (;;) {
        // Reads until end of file, that is until every holder of the write end has closed it.
        const ssize_t n = ::read(pipe[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(pipe[0]);
    int status = 0;
    // waitpid is retried after a signal, so the child is always reaped before its status is read.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A failed exec shows up here as "status 127". A command killed by a signal reports the
    // signal's number instead.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "the password command failed (" +
                (WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                   : "signal " + std::to_string(WTERMSIG(status))) +
                ")";
        return std::nullopt;
    }
    // When there is no newline, find gives npos and the whole output is the line. Only the first
    // line counts, so "pw\nrest" gives "pw".
    std::string line = output.substr(0, output.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Zeroes the captured output once the line is copied out, so that buffer does not keep the
    // password after it is freed.
    std::fill(output.begin(), output.end(), '\0');
    // An empty first line fails even with exit status 0, for example when the command prints only
    // a newline.
    if (line.empty()) {
        error = "the password command printed no password";
        return std::nullopt;
    }
    return line;
}

std::optional<std::string> ReadLine(std::FILE* in) {
    std::string line;
    int c = 0;
    bool any = false;
    // `any` tells an empty line ("\n", giving "") from end of input (nothing). A last line without
    // a newline is still returned.
    while ((c = std::fgetc(in)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace fernlink::synccli
