#include "tests/tools/fernlink-sync/sync_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/test_paths.h"

extern char** environ;

namespace fernlink::test {

namespace {

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

SyncProcess::SyncProcess(const std::vector<std::string>& args, const std::string& input,
                         const Environment& env, const std::filesystem::path& scratch) {
    static int serial = 0;
    errFile_ = scratch / ("fernlink-sync-" + std::to_string(++serial) + ".err");
    std::vector<std::string> argv = {fl::test::BuiltBinary("fernlink-sync").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& [name, value] : env)
            replaced |= entry.rfind(name + "=", 0) == 0;
        if (!replaced) envp.push_back(entry);
    }
    for (const auto& [name, value] : env)
        envp.push_back(name + "=" + value);
    std::vector<char*> argvPtrs, envpPtrs;
    for (auto& a : argv)
        argvPtrs.push_back(a.data());
    argvPtrs.push_back(nullptr);
    for (auto& e : envp)
        envpPtrs.push_back(e.data());
    envpPtrs.push_back(nullptr);

    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        if (err >= 0) ::dup2(err, 2);
        ::execve(argvPtrs[0], argvPtrs.data(), envpPtrs.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (err >= 0) ::close(err);
    ::signal(SIGPIPE, SIG_IGN);
    WriteAll(in[1], input);
    ::close(in[1]);
    out_ = out[0];
}

SyncProcess::~SyncProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        Wait();
    }
    if (out_ >= 0) ::close(out_);
    std::error_code ignored;
    std::filesystem::remove(errFile_, ignored);
}

std::optional<std::string> SyncProcess::ReadLine() {
    for (;;) {
        if (const auto lf = buffer_.find('\n'); lf != std::string::npos) {
            std::string line = buffer_.substr(0, lf);
            buffer_.erase(0, lf + 1);
            return line;
        }
        if (out_ < 0) return std::nullopt;
        char chunk[4096];
        const ssize_t n = ::read(out_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(out_);
            out_ = -1;
            if (buffer_.empty()) return std::nullopt;
            std::string rest = std::move(buffer_);
            buffer_.clear();
            return rest;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        output_.append(chunk, static_cast<std::size_t>(n));
    }
}

void SyncProcess::Signal(int signal) {
    if (pid_ > 0) ::kill(pid_, signal);
}

int SyncProcess::Wait() {
    while (ReadLine()) {
    }
    if (pid_ <= 0) return -1;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0)
        if (errno != EINTR) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string SyncProcess::Errors() const {
    std::ifstream in(errFile_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace fernlink::test
