// gwserver against Dovecot on the same machine: APPEND of 5,000 messages of 4 KB, one command at a
// time as the plug-in sends them, then UID FETCH BODY.PEEK[] of each. Run by hand:
//   build/bin/bench_gwserver
// Dovecot runs from a throw-away configuration (needs root to drop to "nobody" for its mail
// processes); without it only gwserver is measured.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "tests/gwserver/gwserver_process.h"
#include "tests/gwserver/imap_test_client.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kMessages = 5000;
constexpr std::size_t kMessageSize = 4096;

std::string Message(int i) {
    std::string m = "From: bench@example.com\r\nSubject: message " + std::to_string(i) + "\r\n\r\n";
    while (m.size() < kMessageSize - 2)
        m += static_cast<char>('a' + (m.size() + i) % 26);
    return m + "\r\n";
}

std::uint16_t FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// Dovecot with its own configuration, mail in a temporary directory, one user "bench".
class Dovecot {
public:
    Dovecot() {
        namespace fs = std::filesystem;
        port_ = FreePort();
        const fs::path d = dir_.path();
        fs::create_directories(d / "run");
        fs::create_directories(d / "state");
        fs::create_directories(d / "mail");
        fs::permissions(d, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
        if (gw::test::RunProgram({"chown", "-R", "nobody:nogroup", (d / "mail").string()}) != 0)
            throw std::runtime_error("chown failed");
        std::ofstream(d / "passwd") << "bench:{PLAIN}pw\n";
        std::ofstream(d / "dovecot.conf")
            << "base_dir = " << (d / "run").string() << "\nstate_dir = " << (d / "state").string()
            << "\nlog_path = " << (d / "dovecot.log").string()
            << "\nprotocols = imap\nlisten = 127.0.0.1\nssl = no\ndisable_plaintext_auth = no\n"
            << "mail_location = maildir:" << (d / "mail").string() << "/%u\nfirst_valid_uid = 1\n"
            << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN " << (d / "passwd").string()
            << "\n}\nuserdb {\n  driver = static\n  args = uid=nobody gid=nogroup home="
            << (d / "mail").string() << "/%u\n}\n"
            << "service imap-login {\n  inet_listener imap {\n    address = 127.0.0.1\n    port = "
            << port_ << "\n  }\n  inet_listener imaps {\n    port = 0\n  }\n}\n"
            << "service pop3-login {\n  inet_listener pop3 {\n    port = 0\n  }\n}\n";
        pid_ = fork();
        if (pid_ == 0) {
            execlp("dovecot", "dovecot", "-F", "-c", (d / "dovecot.conf").c_str(), nullptr);
            _exit(127);
        }
        // Dovecot announces nothing; try to connect until it listens.
        for (int i = 0; i < 200; ++i) {
            try {
                gw::test::ImapTestClient probe(port_);
                return;
            } catch (const std::exception&) {
                usleep(50000);
            }
        }
        throw std::runtime_error("dovecot did not start");
    }
    ~Dovecot() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::uint16_t port() const { return port_; }

private:
    fl::test::TempDir dir_;
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
};

struct Servers {
    Servers() {
        if (!getenv("FL_BIN_DIR")) {
            auto self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
            setenv("FL_BIN_DIR", self.c_str(), 1);
        }
        gw.AddUser("bench", "pw");
        gw.Start();
        try {
            dovecot = std::make_unique<Dovecot>();
        } catch (const std::exception& e) {
            dovecot_error = e.what();
        }
    }
    gw::test::GwServerProcess gw;
    std::unique_ptr<Dovecot> dovecot;
    std::string dovecot_error;
};

Servers& TheServers() {
    static Servers servers;
    return servers;
}

std::uint16_t PortOf(benchmark::State& state, bool dovecot) {
    Servers& s = TheServers();
    if (!dovecot) return s.gw.Port();
    if (!s.dovecot) state.SkipWithError(("Dovecot unavailable: " + s.dovecot_error).c_str());
    return s.dovecot ? s.dovecot->port() : 0;
}

void Append(benchmark::State& state, bool dovecot) {
    std::uint16_t port = PortOf(state, dovecot);
    if (!port) return;
    int round = 0;
    for (auto _ : state) {
        gw::test::ImapTestClient c(port);
        c.Run("LOGIN bench pw");
        std::string box = "Bench" + std::to_string(++round);
        c.Run("CREATE " + box);
        for (int i = 0; i < kMessages; ++i) {
            std::string m = Message(i);
            std::string r = c.Run("APPEND " + box + " {" + std::to_string(m.size()) + "+}\r\n" + m);
            if (r.find(" OK ") == std::string::npos) state.SkipWithError(r.c_str());
        }
        c.Run("LOGOUT");
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.SetBytesProcessed(state.iterations() * kMessages *
                            static_cast<std::int64_t>(kMessageSize));
}

void FetchEach(benchmark::State& state, bool dovecot) {
    std::uint16_t port = PortOf(state, dovecot);
    if (!port) return;
    gw::test::ImapTestClient c(port);
    c.Run("LOGIN bench pw");
    if (c.Run("SELECT Bench1").find("EXISTS") == std::string::npos) {
        state.SkipWithError("run the APPEND benchmark first");
        return;
    }
    for (auto _ : state) {
        for (int uid = 1; uid <= kMessages; ++uid) {
            std::string r = c.Run("UID FETCH " + std::to_string(uid) + " BODY.PEEK[]");
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.SetBytesProcessed(state.iterations() * kMessages *
                            static_cast<std::int64_t>(kMessageSize));
}

BENCHMARK_CAPTURE(Append, gwserver, false)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Append, dovecot, true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(FetchEach, gwserver, false)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(FetchEach, dovecot, true)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
