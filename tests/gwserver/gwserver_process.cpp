#include "tests/gwserver/gwserver_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/gwserver/dovecot_backend.h"
#include "tests/support/test_paths.h"

namespace gw::test {
namespace {

std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> out;
    for (std::string& a : args)
        out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

int WaitStatus(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

// The gwserver program: from FL_BIN_DIR, else next to the running test (both land in build/bin).
std::string GwServerBinary() {
    std::filesystem::path bin = fl::test::BuiltBinary("gwserver");
    if (bin.has_parent_path() && std::filesystem::exists(bin)) return bin.string();
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "gwserver").string();
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv_in, const std::string& input,
               std::string* output) {
    std::vector<std::string> args = argv_in;
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return -1;
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        if (output) dup2(out[1], 2);
        auto argv = Argv(args);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    while (written < input.size()) {
        ssize_t n = write(in[1], input.data() + written, input.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    close(in[1]);
    std::string captured;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        captured.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    if (output) *output = captured;
    return WaitStatus(pid);
}

GwServerProcess::GwServerProcess() : data_(dir_ / "data") {
    if (!DovecotBackend::Script().empty())
        backend_ = std::make_unique<DovecotBackend>(dir_ / "dovecot");
}

GwServerProcess::~GwServerProcess() {
    if (pid_ > 0) Stop();
}

std::optional<int> GwServerProcess::BackendAdmin(const std::vector<std::string>& args,
                                                 const std::string& input) const {
    const std::string& command = args[0];
    try {
        if (command == "mailbox" && args.size() >= 3) {
            std::string folder_class;
            for (std::size_t i = 3; i + 1 < args.size(); ++i)
                if (args[i] == "--class") folder_class = args[i + 1];
            std::vector<std::string> commands = {"CREATE " + ImapQuote(args[2])};
            if (!folder_class.empty())
                commands.push_back("SETMETADATA " + ImapQuote(args[2]) +
                                   " (/shared/vendor/fernlink/folder-class " +
                                   ImapQuote(folder_class) + ")");
            backend_->AsOwner(args[1], commands);
            return 0;
        }
        if (command == "setacl" && args.size() == 5) {
            backend_->AsOwner(
                args[1],
                {args[4].empty() ? "DELETEACL " + ImapQuote(args[2]) + " " + ImapQuote(args[3])
                                 : "SETACL " + ImapQuote(args[2]) + " " + ImapQuote(args[3]) + " " +
                                       ImapQuote(args[4])});
            return 0;
        }
        if ((command == "passwd" || command == "useradd") && args.size() >= 2) {
            backend_->SetUser(args[1], input.substr(0, input.find('\n')));
            return std::nullopt;  // the front's directory gets it too
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return std::nullopt;
}

int GwServerProcess::Admin(std::vector<std::string> args, const std::string& input) const {
    if (backend_ && !args.empty()) {
        if (auto done = BackendAdmin(args, input)) return *done;
    }
    args.insert(args.begin(), GwServerBinary());
    if (args.size() >= 2 && args[1] != "keygen" && args[1] != "sign" && args[1] != "verify") {
        args.push_back("--data");
        args.push_back(data_.string());
    }
    return RunProgram(args, input);
}

void GwServerProcess::AddUser(const std::string& login, const std::string& password,
                              const std::string& full_name, const std::string& domain) const {
    if (Admin({"useradd", login, "--full-name", full_name, "--domain", domain}, password + "\n") !=
        0)
        throw std::runtime_error("gwserver useradd " + login + " failed");
}

void GwServerProcess::AddMailbox(const std::string& owner, const std::string& name,
                                 const std::string& folder_class) const {
    std::vector<std::string> args = {"mailbox", owner, name};
    if (!folder_class.empty()) args.insert(args.end(), {"--class", folder_class});
    if (Admin(args) != 0) throw std::runtime_error("gwserver mailbox " + name + " failed");
}

void GwServerProcess::Start(bool tls, const std::vector<std::string>& extra) {
    if (pid_ > 0) throw std::runtime_error("gwserver is already running");
    std::vector<std::string> args = {GwServerBinary(), "serve",    "--data",
                                     data_.string(),   "--listen", "127.0.0.1:0"};
    if (tls) {
        if (!std::filesystem::exists(CertFile())) {
            std::string output;
            // A throw-away certificate for this test only; no key is ever kept in the tree.
            int rc = RunProgram(
                {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                 "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", (dir_ / "key.pem").string(),
                 "-out", CertFile().string(), "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                 "subjectAltName=IP:127.0.0.1", "-batch"},
                "", &output);
            if (rc != 0)
                throw std::runtime_error("openssl could not make a certificate: " + output);
        }
        args.insert(args.end(), {"--tls-listen", "127.0.0.1:0", "--cert", CertFile().string(),
                                 "--key", (dir_ / "key.pem").string()});
    }
    if (backend_)
        args.insert(args.end(),
                    {"--backend", "imap://127.0.0.1:" + std::to_string(backend_->Ensure())});
    args.insert(args.end(), extra.begin(), extra.end());
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::string log = (dir_ / "gwserver.log").string();
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(out[1], 1);
        int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (err >= 0) dup2(err, 2);
        auto argv = Argv(args);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    pid_ = pid;
    port_ = tls_port_ = 0;
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto ready = [&] { return port_ != 0 && (!tls || tls_port_ != 0); };
    while (!ready()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[512];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            auto colon = line.rfind(':');
            if (colon == std::string::npos) continue;
            auto port = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
            if (line.rfind("gwserver listening imap ", 0) == 0) port_ = port;
            if (line.rfind("gwserver listening imaps ", 0) == 0) tls_port_ = port;
        }
    }
    close(out[0]);
    if (!ready()) {
        Kill();
        throw std::runtime_error("gwserver did not start: " + Log());
    }
}

int GwServerProcess::Stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    // A server that ignores SIGTERM for long is killed so the test does not hang.
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        poll(nullptr, 0, 50);
    }
    Kill();
    return 128 + SIGKILL;
}

void GwServerProcess::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    WaitStatus(pid_);
    pid_ = -1;
}

std::string GwServerProcess::Log() const {
    std::ifstream in(dir_ / "gwserver.log");
    std::ostringstream s;
    s << in.rdbuf();
    if (backend_) s << "--- Dovecot behind the front:\n" << backend_->Log();
    return s.str();
}

}  // namespace gw::test
