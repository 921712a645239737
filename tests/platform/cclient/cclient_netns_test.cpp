// What crosses the wire to a server that is not on a loopback address. The test makes its own
// network namespace with 192.0.2.1 (documentation range) on its loopback device, runs client,
// relay and server inside it, and records every byte the client sends.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/cclient/cclient.h"
#include "tests/platform/cclient/fake_server.h"
#include "tests/platform/cclient/recorder.h"

namespace cclient::test {
namespace {

using Lines = std::vector<std::string>;
// The address the namespace puts on its loopback device; client, relay and fake server all use it,
// so the traffic does not go to a loopback address.
constexpr const char* kAddress = "192.0.2.1";

// Brings up the namespace's loopback device and puts 192.0.2.1/32 on it.
std::string SetUpNamespace() {
    // Creating a network namespace needs privileges; without them the returned message makes the
    // test skip.
    if (::unshare(CLONE_NEWNET) != 0) return std::string("unshare: ") + std::strerror(errno);
    // A datagram socket serves only as a handle for the interface ioctls.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq up{};
    // Copies at most IFNAMSIZ - 1 bytes, so the value-initialised last byte keeps the name
    // terminated.
    std::strncpy(up.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(fd, SIOCGIFFLAGS, &up) != 0) return "no loopback device";
    // The flags take effect only when SIOCSIFFLAGS applies them below.
    up.ifr_flags |= IFF_UP | IFF_RUNNING;
    ifreq address{};
    // The alias label lo:1 adds the address to the loopback device as a second one.
    std::strncpy(address.ifr_name, "lo:1", IFNAMSIZ - 1);
    auto* in = reinterpret_cast<sockaddr_in*>(&address.ifr_addr);
    in->sin_family = AF_INET;
    inet_pton(AF_INET, kAddress, &in->sin_addr);
    // In ifreq the netmask shares storage with the address, so the copy keeps the name lo:1, and
    // the mask written next replaces the address in this copy only.
    ifreq mask = address;
    inet_pton(AF_INET, "255.255.255.255",
              &reinterpret_cast<sockaddr_in*>(&mask.ifr_netmask)->sin_addr);
    // The device is brought up before its address and netmask are set; && stops at the first
    // failing ioctl, whose errno goes into the message.
    const bool ok = ::ioctl(fd, SIOCSIFFLAGS, &up) == 0 &&
                    ::ioctl(fd, SIOCSIFADDR, &address) == 0 &&
                    ::ioctl(fd, SIOCSIFNETMASK, &mask) == 0;
    ::close(fd);
    return ok ? std::string()
              : std::string("cannot set up the namespace's addresses: ") + std::strerror(errno);
}

// A TCP relay on 192.0.2.1 in front of `target_port`, keeping every byte the client sends.
class WireRecorder {
public:
    // Binding port 0 lets the kernel choose a free port, which getsockname reads back; the relay
    // thread starts only once the port is known.
    explicit WireRecorder(uint16_t target_port) : target_port_(target_port) {
        listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        inet_pton(AF_INET, kAddress, &addr.sin_addr);
        socklen_t len = sizeof addr;
        ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_fd_, 1);
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~WireRecorder() {
        ::shutdown(listen_fd_, SHUT_RDWR);
        thread_.join();
        ::close(listen_fd_);
    }
    uint16_t port() const { return port_; }
    // Returns a copy taken under the lock, because the relay thread may still be appending.
    std::string Sent() {
        std::lock_guard lock(mutex_);
        return sent_;
    }

private:
    // Relays a single connection: it waits up to 30 seconds for the client, connects to the target
    // on the same address, then copies bytes both ways until a side closes, fails or stays silent
    // for 30 seconds.
    void Run() {
        pollfd accept_wait{listen_fd_, POLLIN, 0};
        if (::poll(&accept_wait, 1, 30000) <= 0) return;
        const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(target_port_);
        inet_pton(AF_INET, kAddress, &addr.sin_addr);
        if (::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            char buf[16384];
            for (;;) {
                pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
                if (::poll(fds, 2, 30000) <= 0) break;
                // When both sides are readable the client is served first, and the server's bytes
                // wait for the next poll round.
                const int from = (fds[0].revents != 0) ? client : server;
                const int to = from == client ? server : client;
                const ssize_t n = ::recv(from, buf, sizeof buf, 0);
                // A close (0) or an error from either peer ends the relay in both directions.
                if (n <= 0) break;
                if (from == client) {
                    std::lock_guard lock(mutex_);
                    sent_.append(buf, static_cast<size_t>(n));
                }
                // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
                // SIGPIPE; a short send also ends the relay.
                if (::send(to, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
            }
        }
        ::close(server);
        ::close(client);
    }

    uint16_t target_port_;
    int listen_fd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::string sent_;
};

// What one conversation produced: whether the stream opened, the errors logged and the client's
// bytes.
struct Outcome {
    bool opened = false;
    Lines errors;
    std::string wire;  // what the client sent, byte for byte
};

// Opens a stream on a scripted server at 192.0.2.1 through the recorder.
Outcome Converse(const Lines& script, const TlsIdentity* tls, const std::string& fingerprint,
                 bool clear_credentials) {
    InstallRecorder();
    mail_parameters(nullptr, SET_READTIMEOUT, reinterpret_cast<void*>(5L));
    mail_parameters(nullptr, SET_TLSFINGERPRINT, const_cast<char*>(fingerprint.c_str()));
    // 1 lets the password go without TLS; 0 makes the client refuse to send it in clear.
    mail_parameters(nullptr, SET_CLEARCREDENTIALS,
                    reinterpret_cast<void*>(clear_credentials ? 1L : 0L));
    FakeServer server(script, tls, kAddress);
    WireRecorder recorder(server.port());
    // The spec names the relay's port, not the server's, so every byte the client sends passes
    // through the recorder.
    const std::string spec = "{" + std::string(kAddress) + ":" + std::to_string(recorder.port()) +
                             "/imap/user=\"alice\"}";
    Outcome outcome;
    CCSTREAM* stream = mail_open(nullptr, spec.c_str(), OP_HALFOPEN);
    outcome.opened = stream != nullptr;
    if (stream != nullptr) mail_close_full(stream, 0);
    for (const std::string& e : Recorded().errors)
        outcome.errors.push_back(e);
    // The recording is read only after the stream is closed and the server finished.
    server.Finish();
    outcome.wire = recorder.Sent();
    return outcome;
}

// The client's bytes before its first TLS record (a handshake record starts 0x16 0x03).
std::string BeforeHandshake(const std::string& wire) {
    // Without a handshake record find returns npos and substr gives the whole wire; e.g. "A0001
    // STARTTLS\r\n" followed by 0x16 0x03 yields just that command line.
    const size_t at = wire.find("\x16\x03");
    return wire.substr(0, at);
}

// Runs `body` in a child process inside a new network namespace and returns what it printed, or
// why the namespace could not be made ("SKIP: ...").
template <class Body>
std::string InNamespace(Body body) {
    // The child writes its report into this pipe once and exits; the parent reads until end of
    // file.
    int out[2];
    if (::pipe(out) != 0) return "SKIP: no pipe";
    const pid_t pid = ::fork();
    // Only the child unshares, so the test process stays in its own network namespace.
    if (pid == 0) {
        ::close(out[0]);
        std::string text;
        if (const std::string why = SetUpNamespace(); !why.empty()) {
            text = "SKIP: " + why;
        } else {
            // The body runs inside the new namespace, and its string is the whole report.
            text = body();
        }
        (void)!::write(out[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buf[4096];
    // Reading ends at end of file, which comes once the child has exited, because the parent
    // closed its own write end above.
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    // The child is reaped; its exit status is not checked, because the report alone carries the
    // outcome.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return text;
}

bool Has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

TEST(CclientWire, NoCredentialBeforeTheHandshakeToAnotherMachine) {
    // Assertions made in the child would not reach this process, so each check becomes a line
    // "<name> ok" or "<name> FAILED" in the returned report.
    const std::string report = InNamespace([] {
        const TlsIdentity identity = MakeSelfSignedIdentity({kAddress});
        const std::string pin = Sha256Fingerprint(identity);
        std::string r;
        auto line = [&](const std::string& name, bool ok) {
            r += name + (ok ? " ok\n" : " FAILED\n");
        };

        // STARTTLS offered: the only clear bytes are the STARTTLS command itself.
        Outcome tls = Converse(
            {"S: * OK [CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED] hi", "C: {tag} STARTTLS",
             "S: {tag} OK Begin TLS", "STARTTLS", "C: {tag} CAPABILITY",
             "S: * CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR", "S: {tag} OK done",
             "C: {tag} AUTHENTICATE PLAIN AGCosOOtRXHhM2JgsP==",
             "S: {tag} OK [CAPABILITY IMAP4rev1] in", "C: {tag} LOGOUT", "S: {tag} OK bye"},
            &identity, pin, false);
        line("starttls opened", tls.opened);
        const std::string clear = BeforeHandshake(tls.wire);
        // A0001 is the first tag the client uses, so nothing was sent before STARTTLS.
        line("starttls clear part is the STARTTLS command", clear == "A0001 STARTTLS\r\n");
        // A clear part shorter than the whole wire means a handshake record was found.
        line("starttls handshake seen", clear.size() < tls.wire.size());
        // The whole wire is searched; after the handshake the bytes are encrypted, so these
        // strings could appear only if they were sent in clear.
        line("starttls no password in clear",
             !Has(tls.wire, "secret") && !Has(tls.wire, "AGCosOOtRXHhM2JgsP==") &&
                 !Has(tls.wire, "LOGIN") && !Has(tls.wire, "AUTHENTICATE"));

        // No TLS offered: nothing of the credentials is sent, and the user is told why.
        Outcome plain =
            Converse({"S: * OK [CAPABILITY IMAP4rev1] hi", "C: {tag} LOGOUT", "S: {tag} OK bye"},
                     nullptr, "", false);
        // With no STARTTLS and no clear credentials allowed, the open fails before any login.
        line("plain refused", !plain.opened);
        // The error must start with the server's address and a comma, and end with the reason.
        line("plain says why",
             plain.errors.size() == 1 &&
                 plain.errors[0].rfind("Server " + std::string(kAddress) + ",", 0) == 0 &&
                 plain.errors[0].ends_with(
                     " offers no TLS (STARTTLS): the password is not sent in clear"));
        line("plain no credentials", !Has(plain.wire, "LOGIN") && !Has(plain.wire, "secret"));

        // The account's explicit setting lets the password go in clear (and the recording sees it).
        Outcome allowed =
            Converse({"S: * OK [CAPABILITY IMAP4rev1] hi", "C: {tag} LOGIN \"alice\" \"secret\"",
                      "S: {tag} OK in", "C: {tag} CAPABILITY", "S: * CAPABILITY IMAP4rev1",
                      "S: {tag} OK done", "C: {tag} LOGOUT", "S: {tag} OK bye"},
                     nullptr, "", true);
        line("allowed opened", allowed.opened);
        // The relay records the LOGIN line exactly as sent in clear.
        line("allowed password on the wire", Has(allowed.wire, "LOGIN \"alice\" \"secret\""));
        return r;
    });
    // A child that could not make the namespace reports SKIP, and the test is then skipped rather
    // than failed.
    if (report.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << report;
    EXPECT_FALSE(Has(report, "FAILED")) << report;
    // Requiring the last line as well shows that the report ran to its end and did not stop early.
    EXPECT_TRUE(Has(report, "allowed password on the wire ok")) << report;
}

}  // namespace
}  // namespace cclient::test
