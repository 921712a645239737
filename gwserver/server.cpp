#include "gwserver/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "gwserver/log.h"
#include "gwserver/session.h"
#include "gwserver/transport.h"

namespace gw {
namespace {

bool ParseAddress(const std::string& text, sockaddr_in* addr) {
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    std::string host = text.substr(0, colon);
    std::string port = text.substr(colon + 1);
    if (host == "localhost") host = "127.0.0.1";
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int p = std::stoi(port);
    if (p > 65535) return false;
    std::memset(addr, 0, sizeof *addr);
    addr->sin_family = AF_INET;
    addr->sin_port = htons(static_cast<uint16_t>(p));
    return inet_pton(AF_INET, host.c_str(), &addr->sin_addr) == 1;
}

std::string Describe(const sockaddr_in& addr) {
    char host[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &addr.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(addr.sin_port));
}

}  // namespace

Server::Server(Store& store, ServerOptions options) : store_(store), options_(std::move(options)) {
    stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

Server::~Server() {
    Stop();
    Reap(true);
    for (Listener& l : listeners_)
        ::close(l.fd);
    if (tls_ctx_) SSL_CTX_free(tls_ctx_);
    ::close(stop_fd_);
}

bool Server::Listen(std::string* error) {
    auto open = [&](const std::string& address, bool tls) {
        sockaddr_in addr{};
        if (!ParseAddress(address, &addr)) {
            *error = "invalid listen address " + address + " (expected IPv4:PORT)";
            return false;
        }
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd, 128) != 0) {
            *error = "cannot listen on " + address + ": " + std::strerror(errno);
            if (fd >= 0) ::close(fd);
            return false;
        }
        socklen_t len = sizeof addr;
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        listeners_.push_back({fd, tls, std::string(tls ? "imaps " : "imap ") + Describe(addr)});
        return true;
    };
    if (!options_.cert_file.empty() && !options_.key_file.empty()) {
        tls_ctx_ = NewTlsServerContext(options_.cert_file, options_.key_file, error);
        if (!tls_ctx_) {
            *error = "cannot load the certificate or key: " + *error;
            return false;
        }
    }
    if (!open(options_.listen, false)) return false;
    if (options_.tls_listen && !open(*options_.tls_listen, true)) return false;
    return true;
}

std::vector<std::string> Server::Endpoints() const {
    std::vector<std::string> out;
    for (const Listener& l : listeners_)
        out.push_back(l.endpoint);
    return out;
}

void Server::Stop() {
    std::uint64_t one = 1;
    // write() is async-signal-safe; the result does not matter (the counter only grows).
    [[maybe_unused]] ssize_t n = ::write(stop_fd_, &one, sizeof one);
}

void Server::Reap(bool all) {
    std::lock_guard lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (all || it->done) {
            if (it->thread.joinable()) it->thread.join();
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

void Server::Run() {
    int next_id = 0;
    std::vector<pollfd> fds;
    for (const Listener& l : listeners_)
        fds.push_back({l.fd, POLLIN, 0});
    fds.push_back({stop_fd_, POLLIN, 0});
    for (;;) {
        int rc = ::poll(fds.data(), fds.size(), 1000);
        Reap(false);
        if (rc < 0 && errno != EINTR) break;
        if (fds.back().revents & POLLIN) break;
        for (std::size_t i = 0; i + 1 < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            int fd = ::accept4(fds[i].fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
            if (fd < 0) continue;
            int id = ++next_id;
            std::string who = Describe(peer);
            if (active_ >= options_.max_connections) {
                LogLine("[conn " + std::to_string(id) + "] refused " + who +
                        ": too many connections");
                const char bye[] = "* BYE Too many connections\r\n";
                [[maybe_unused]] ssize_t n = ::send(fd, bye, sizeof bye - 1, MSG_NOSIGNAL);
                ::close(fd);
                continue;
            }
            ++active_;
            std::lock_guard lock(mutex_);
            Connection& c = connections_.emplace_back();
            const bool loopback = (ntohl(peer.sin_addr.s_addr) >> 24) == 127;
            c.thread =
                std::thread(&Server::Serve, this, fd, listeners_[i].tls, loopback, who, id, &c);
        }
    }
    LogLine("shutting down");
    for (Listener& l : listeners_) {
        ::close(l.fd);
        l.fd = -1;
    }
    listeners_.clear();
    Reap(true);
}

void Server::Serve(int fd, bool tls, bool loopback, std::string peer, int id, Connection* self) {
    const std::string label = "[conn " + std::to_string(id) + "]";
    LogLine(label + " connected from " + peer + (tls ? " (TLS)" : ""));
    // A stalled peer cannot hold a thread for longer than the idle timeout.
    timeval tv{options_.idle_timeout_seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::unique_ptr<Transport> t;
    if (tls) {
        std::string error;
        t = TlsTransport(fd, tls_ctx_, &error);
        if (!t) LogLine(label + " TLS handshake failed: " + error);
    } else {
        t = PlainTransport(fd);
    }
    std::string reason = "closed by client";
    if (t) {
        Session session(store_, label);
        session.SetLink({tls, tls_ctx_ != nullptr && !tls, loopback, options_.uidplus});
        CommandParser parser(options_.limits);
        std::string out = session.Greeting();
        bool open = t->WriteAll(out);
        std::vector<char> buffer(64 * 1024);
        while (open) {
            for (;;) {
                ParseEvent event = parser.Next();
                if (std::holds_alternative<NeedMore>(event)) break;
                if (std::holds_alternative<LiteralContinuation>(event)) {
                    open = t->WriteAll("+ Ready for literal data\r\n");
                } else if (auto* cmd = std::get_if<Command>(&event)) {
                    out.clear();
                    const Session::After after = session.Handle(*cmd, out);
                    const bool close = after == Session::After::Close;
                    open = t->WriteAll(out) && !close;
                    if (close) reason = "logged out";
                    if (open && after == Session::After::StartTls) {
                        // Anything sent behind STARTTLS was sent in clear: it must not count
                        // as protected.
                        if (parser.Buffered() != 0) {
                            reason = "data behind STARTTLS";
                            open = false;
                            break;
                        }
                        std::string error;
                        t = TlsTransport(t->Release(), tls_ctx_, &error);
                        if (!t) {
                            reason = "TLS handshake failed: " + error;
                            open = false;
                            break;
                        }
                        session.SetLink({true, false, loopback, options_.uidplus});
                        parser = CommandParser(options_.limits);
                    }
                } else if (auto* err = std::get_if<ParseError>(&event)) {
                    LogLine(label + " bad input: " + err->text);
                    open = t->WriteAll(Session::ParseErrorReply(*err));
                    if (err->kind == ParseError::Kind::Fatal) {
                        open = false;
                        reason = err->text;
                    }
                }
                if (!open) break;
            }
            if (!open) break;
            if (!t->HasBuffered()) {
                pollfd p[2] = {{t->fd(), POLLIN, 0}, {stop_fd_, POLLIN, 0}};
                int rc = ::poll(p, 2, options_.idle_timeout_seconds * 1000);
                if (rc < 0 && errno == EINTR) continue;
                if (p[1].revents & POLLIN) {
                    (void)t->WriteAll("* BYE Server shutting down\r\n");
                    reason = "server shutting down";
                    break;
                }
                if (rc == 0) {
                    (void)t->WriteAll("* BYE Idle timeout\r\n");
                    reason = "idle timeout";
                    break;
                }
            }
            ssize_t n = t->Read(buffer.data(), buffer.size());
            if (n <= 0) {
                if (n < 0) reason = "read error";
                break;
            }
            parser.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        }
    }
    t.reset();
    LogLine(label + " disconnected: " + reason);
    --active_;
    self->done = true;
}

}  // namespace gw
