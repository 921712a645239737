/*
 * Opens TCP connections and moves bytes over them without blocking past a caller's timeout.
 * Connect resolves the name and tries each resolved address in turn on a non-blocking socket,
 * waiting for each connect with WaitFor. It hands the descriptor to a TcpSocket only once an
 * attempt succeeds, and UniqueFd closes every abandoned attempt. Read and Write retry the system
 * call until it makes progress and fall back to WaitFor on EAGAIN. Every failure becomes an error
 * text naming the peer as host,port.
 */
#include "platform/cclient/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace cclient {
namespace {

using Clock = std::chrono::steady_clock;

// Lets unique_ptr free the whole getaddrinfo list, so every return path of Connect releases it.
struct AddrInfoDeleter {
    void operator()(addrinfo* info) const { freeaddrinfo(info); }
};

// Owns a descriptor during one connection attempt: a failed attempt's continue closes it on scope
// exit, and release() gives it up on success.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Waits until `fd` is ready for `events`; false on timeout. EINTR does not shorten the wait.
Result<bool> WaitFor(int fd, short events, long timeout_seconds) {
    // Computed once, so retries after EINTR share one deadline instead of each restarting the full
    // timeout.
    const auto deadline = Clock::now() + std::chrono::seconds(timeout_seconds);
    for (;;) {
        // Rounded up: a wait cut short by a fraction of a millisecond would end before a
        // command's deadline and be reported as a silent server instead of the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, events, 0};
        // poll takes an int of milliseconds, and the cap at 2^30 (about 12.4 days) keeps a huge
        // timeout in range; the loop polls again if it wakes early.
        const int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
        if (rc > 0) return true;
        if (rc == 0) return false;
        // On EINTR the loop recomputes the time left; any other poll failure ends the wait as an
        // error.
        if (errno != EINTR) return Error{std::strerror(errno)};
    }
}

std::string Peer(const std::string& host, uint16_t port) {
    // Host localhost and port 143 give localhost,143.
    return host + "," + std::to_string(port);
}

// Whether the address is one of this machine's loopback addresses (127.0.0.0/8, ::1, or an
// IPv4-mapped 127.x address).
bool IsLoopback(const sockaddr* addr) {
    if (addr->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(addr);
        return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    if (addr->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
        if (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) return true;
        // In an IPv4-mapped address ::ffff:a.b.c.d the IPv4 part occupies bytes 12 to 15, so byte
        // 12 is its first octet.
        return IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr) && in6->sin6_addr.s6_addr[12] == 127;
    }
    return false;
}

}  // namespace

TcpSocket::~TcpSocket() {
    if (fd_ >= 0) ::close(fd_);
}

Result<std::unique_ptr<TcpSocket>> TcpSocket::Connect(const std::string& host, uint16_t port,
                                                      long timeout_seconds,
                                                      std::string* canonical_host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* raw = nullptr;
    // The port goes in as a decimal service string, so getaddrinfo fills it into every returned
    // address.
    const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &raw);
    if (rc != 0) {
        // EAI_SYSTEM puts the real cause in errno; other resolver codes may be negative, so their
        // magnitude is shown.
        const int number = rc == EAI_SYSTEM ? errno : (rc < 0 ? -rc : rc);
        return Error{"Host not found (#" + std::to_string(number) + "): " + host};
    }
    std::unique_ptr<addrinfo, AddrInfoDeleter> list(raw);
    if (canonical_host != nullptr) {
        *canonical_host = list->ai_canonname != nullptr ? list->ai_canonname : host;
    }

    // Holds the latest failure; an empty address list leaves this text.
    std::string reason = "no address";
    for (const addrinfo* ai = list.get(); ai != nullptr; ai = ai->ai_next) {
        // Non-blocking from the start, so connect returns EINPROGRESS and its wait can be bounded;
        // CLOEXEC keeps the descriptor out of child processes.
        UniqueFd fd(::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                             ai->ai_protocol));
        if (fd.get() < 0) {
            reason = std::strerror(errno);
            continue;
        }
        // Stays zero when connect completes at once, skipping the wait and SO_ERROR check.
        int err = 0;
        if (::connect(fd.get(), ai->ai_addr, ai->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                reason = std::strerror(errno);
                continue;
            }
            auto ready = WaitFor(fd.get(), POLLOUT, timeout_seconds);
            if (!ready) {
                reason = ready.error();
                continue;
            }
            if (!ready.value()) {
                reason = std::strerror(ETIMEDOUT);
                continue;
            }
            socklen_t len = sizeof err;
            // Writability only says the attempt finished; SO_ERROR tells whether it failed, e.g.
            // ECONNREFUSED moves on to the next address.
            if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        }
        if (err != 0) {
            reason = std::strerror(err);
            continue;
        }
        // Commands and their answers are small; do not let them wait for a full segment.
        const int one = 1;
        ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // release() passes ownership on so UniqueFd's destructor leaves the descriptor open.
        auto socket = std::unique_ptr<TcpSocket>(new TcpSocket(fd.release(), Peer(host, port)));
        socket->loopback_ = IsLoopback(ai->ai_addr);
        return socket;
    }
    return Error{"Can't connect to " + Peer(host, port) + ": " + reason};
}

Result<size_t> TcpSocket::Read(char* buffer, size_t size, long timeout_seconds) {
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, size, 0);
        if (n > 0) return static_cast<size_t>(n);
        // A zero-byte recv means the peer shut the connection down in order.
        if (n == 0) return Error{"Connection to " + peer_ + " closed by the server"};
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return Error{"Connection to " + peer_ + " broken: " + std::strerror(errno)};
        }
        // After readiness the loop calls recv again; the timeout bounds this one wait.
        auto ready = WaitFor(fd_, POLLIN, timeout_seconds);
        if (!ready) return Error{"Connection to " + peer_ + " broken: " + ready.error()};
        if (!ready.value()) {
            return Error{"No answer from " + peer_ + " within " + std::to_string(timeout_seconds) +
                         " seconds"};
        }
    }
}

Status TcpSocket::Write(std::string_view data, long timeout_seconds) {
    while (!data.empty()) {
        // MSG_NOSIGNAL: a peer that went away must give an error, not kill the process.
        const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
        // A partial send is normal on a non-blocking socket; the unsent tail is retried.
        if (n > 0) {
            data.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return Error{"Connection to " + peer_ + " broken: " + std::strerror(errno)};
        }
        // Each wait gets the full timeout again, so only a stall of timeout_seconds with no
        // progress fails the write.
        auto ready = WaitFor(fd_, POLLOUT, timeout_seconds);
        if (!ready) return Error{"Connection to " + peer_ + " broken: " + ready.error()};
        if (!ready.value()) {
            return Error{"Connection to " + peer_ + " stalled for " +
                         std::to_string(timeout_seconds) + " seconds while sending"};
        }
    }
    return {};
}

}  // namespace cclient
