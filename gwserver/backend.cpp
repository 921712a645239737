#include "gwserver/backend.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "gwserver/imap_text.h"

namespace gw {
namespace {

// Answers the front reads for itself are small; a larger one means something is wrong.
constexpr std::size_t kMaxResponse = 4 * 1024 * 1024;
constexpr std::size_t kMaxLine = 64 * 1024;

std::string SslError() {
    unsigned long e = ERR_get_error();
    if (e == 0) return "connection closed";
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    ERR_clear_error();
    return buf;
}

class TlsClient : public Transport {
public:
    TlsClient(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
    ~TlsClient() override {
        SSL_shutdown(ssl_);
        SSL_free(ssl_);
        ::close(fd_);
    }
    ssize_t Read(char* buffer, std::size_t size) override {
        int n = SSL_read(ssl_, buffer, static_cast<int>(size));
        if (n > 0) return n;
        return SSL_get_error(ssl_, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
    }
    bool WriteAll(std::string_view data) override {
        while (!data.empty()) {
            int n = SSL_write(ssl_, data.data(), static_cast<int>(data.size()));
            if (n <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    bool HasBuffered() const override { return SSL_pending(ssl_) > 0; }
    int fd() const override { return fd_; }

private:
    int fd_;
    SSL* ssl_;
};

// The TLS handshake over a connected socket, checking the chain and the host name (or address).
// Takes the socket: closed on failure.
std::unique_ptr<Transport> StartTls(int fd, SSL_CTX* ctx, const std::string& host,
                                    std::string* error) {
    SSL* ssl = SSL_new(ctx);
    if (!ssl) {
        ::close(fd);
        *error = SslError();
        return nullptr;
    }
    in6_addr ip{};
    bool is_ip =
        inet_pton(AF_INET, host.c_str(), &ip) == 1 || inet_pton(AF_INET6, host.c_str(), &ip) == 1;
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    bool named = is_ip ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1
                       : (SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 &&
                          SSL_set1_host(ssl, host.c_str()) == 1);
    SSL_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
    if (!named || SSL_set_fd(ssl, fd) != 1 || SSL_connect(ssl) != 1) {
        long verify = SSL_get_verify_result(ssl);
        *error = verify != X509_V_OK ? std::string("certificate not accepted: ") +
                                           X509_verify_cert_error_string(verify)
                                     : "TLS handshake failed: " + SslError();
        SSL_free(ssl);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<TlsClient>(fd, ssl);
}

int ConnectTcp(const BackendAddress& address, int timeout_seconds, std::string* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc =
        getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints, &found);
    if (rc != 0) {
        *error = "cannot resolve " + address.host + ": " + gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    *error = "cannot connect to " + address.Describe();
    for (addrinfo* ai = found; ai; ai = ai->ai_next) {
        fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                      ai->ai_protocol);
        if (fd < 0) continue;
        int r = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        if (r != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int err = 0;
            socklen_t len = sizeof err;
            if (::poll(&p, 1, timeout_seconds * 1000) == 1 &&
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
                r = 0;
            else
                errno = err ? err : ETIMEDOUT;
        }
        if (r == 0) break;
        *error += std::string(": ") + std::strerror(errno);
        ::close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    if (fd < 0) return -1;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    timeval tv{timeout_seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) !=
            std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

}  // namespace

BackendCommand& BackendCommand::Atom(const std::string& atom) {
    pieces_.back() += " " + atom;
    return *this;
}

BackendCommand& BackendCommand::Raw(const std::string& text) {
    pieces_.back() += text;
    return *this;
}

BackendCommand& BackendCommand::String(const std::string& text) {
    std::string quoted = QuoteString(text);
    if (!quoted.empty() && quoted[0] == '{') {
        pieces_.back() += " {" + std::to_string(text.size()) + "}\r\n";
        pieces_.push_back(text);
    } else {
        pieces_.back() += " " + quoted;
    }
    return *this;
}

BackendReply SplitTagged(const std::string& rest) {
    std::size_t space = rest.find(' ');
    BackendReply r;
    r.status = rest.substr(0, space);
    for (char& c : r.status)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    r.text = space == std::string::npos ? "" : rest.substr(space + 1);
    return r;
}

SSL_CTX* Backend::NewClientContext(const std::string& ca_file, std::string* error) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) {
        *error = SslError();
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_mode(ctx, SSL_MODE_AUTO_RETRY);
    bool loaded = ca_file.empty()
                      ? SSL_CTX_set_default_verify_paths(ctx) == 1
                      : SSL_CTX_load_verify_locations(ctx, ca_file.c_str(), nullptr) == 1;
    if (!loaded) {
        *error = "cannot load the trusted certificates: " + SslError();
        SSL_CTX_free(ctx);
        return nullptr;
    }
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    return ctx;
}

std::unique_ptr<Backend> Backend::Connect(const BackendAddress& address, SSL_CTX* tls,
                                          int timeout_seconds, std::string* error) {
    int fd = ConnectTcp(address, timeout_seconds, error);
    if (fd < 0) return nullptr;
    std::unique_ptr<Backend> b(new Backend);
    if (address.security == BackendAddress::Security::Tls) {
        b->transport_ = StartTls(fd, tls, address.host, error);
        if (!b->transport_) return nullptr;
    } else {
        b->transport_ = PlainTransport(fd);
    }
    b->channel_ = std::make_unique<LineChannel>(*b->transport_);
    std::string greeting;
    if (b->channel_->ReadLine(&greeting, kMaxLine) != LineChannel::Status::Ok) {
        *error = "the backend closed the connection before its greeting";
        return nullptr;
    }
    if (!StartsWithIgnoreCase(greeting, "* OK")) {
        *error = "the backend refused the connection: " + greeting;
        return nullptr;
    }
    if (!b->ReadCapabilities()) {
        *error = "the backend closed the connection";
        return nullptr;
    }
    if (address.security == BackendAddress::Security::StartTls) {
        if (!b->HasCapability("STARTTLS")) {
            *error = "the backend does not offer STARTTLS";
            return nullptr;
        }
        BackendReply reply;
        if (!b->Run(BackendCommand("STARTTLS"), &reply) || !reply.ok()) {
            *error = "STARTTLS refused by the backend: " + reply.text;
            return nullptr;
        }
        if (b->channel_->HasBuffered()) {  // bytes sent in the clear after the OK: not trusted
            *error = "the backend sent data before the TLS handshake";
            return nullptr;
        }
        int raw = ::dup(b->transport_->fd());
        b->channel_.reset();
        b->transport_.reset();
        b->transport_ = StartTls(raw, tls, address.host, error);
        if (!b->transport_) return nullptr;
        b->channel_ = std::make_unique<LineChannel>(*b->transport_);
        if (!b->ReadCapabilities()) {
            *error = "the backend closed the connection";
            return nullptr;
        }
    }
    return b;
}

bool Backend::HasCapability(const std::string& name) const {
    return capabilities_.count(name) > 0;
}

bool Backend::ReadCapabilities() {
    capabilities_.clear();
    BackendReply reply;
    bool ok = Run(BackendCommand("CAPABILITY"), &reply, [&](const std::string& response) {
        if (!StartsWithIgnoreCase(response, "* CAPABILITY ")) return;
        std::size_t pos = 13;
        while (pos < response.size()) {
            std::size_t end = response.find(' ', pos);
            if (end == std::string::npos) end = response.size();
            std::string word = response.substr(pos, end - pos);
            for (char& c : word)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (!word.empty()) capabilities_.insert(word);
            pos = end + 1;
        }
    });
    return ok && reply.ok();
}

bool Backend::Login(const std::string& user, const std::string& password, BackendReply* reply) {
    BackendCommand login("LOGIN");
    login.String(user).String(password);
    if (!Run(login, reply)) return false;
    if (!reply->ok()) return false;
    // The capabilities may grow after login (METADATA, ACL, IDLE).
    ReadCapabilities();
    return true;
}

std::string Backend::NextTag() {
    return "gwf" + std::to_string(++next_tag_);
}

bool Backend::ReadResponse(std::string* response) {
    response->clear();
    std::string line;
    for (;;) {
        if (channel_->ReadLine(&line, kMaxLine) != LineChannel::Status::Ok) return false;
        response->append(line);
        auto mark = TrailingLiteral(line);
        if (!mark) return true;
        if (response->size() + mark->size > kMaxResponse) return false;
        response->append("\r\n");
        if (!channel_->ReadBytes(mark->size, [&](std::string_view piece) {
                response->append(piece);
                return true;
            }))
            return false;
    }
}

bool Backend::Run(const BackendCommand& command, BackendReply* reply,
                  const std::function<void(const std::string&)>& untagged) {
    std::vector<BackendReply> replies;
    bool ok = RunAll({command}, &replies, [&](std::size_t, const std::string& response) {
        if (untagged) untagged(response);
    });
    if (!replies.empty())
        *reply = replies[0];
    else
        *reply = {"NO", "the backend connection broke"};
    return ok;
}

bool Backend::RunAll(const std::vector<BackendCommand>& commands,
                     std::vector<BackendReply>* replies,
                     const std::function<void(std::size_t, const std::string&)>& untagged) {
    replies->clear();
    std::vector<std::string> tags;
    // Commands with literals wait for their continuation; the others go out at once.
    std::size_t sent = 0;
    std::size_t piece = 0;
    auto send_until_literal = [&]() {
        while (sent < commands.size()) {
            const auto& pieces = commands[sent].pieces();
            if (piece == 0) tags.push_back(NextTag());
            std::string out = piece == 0 ? tags.back() + " " + pieces[0] : pieces[piece];
            bool last = piece + 1 == pieces.size();
            if (last) out += "\r\n";
            if (!transport_->WriteAll(out)) return false;
            if (!last) {
                ++piece;
                return true;  // wait for "+"
            }
            piece = 0;
            ++sent;
        }
        return true;
    };
    if (!send_until_literal()) return false;
    std::string response;
    while (replies->size() < commands.size()) {
        if (!ReadResponse(&response)) return false;
        if (response.rfind("+", 0) == 0) {
            if (piece == 0 || !send_until_literal()) return false;
            continue;
        }
        const std::string& tag = tags[replies->size()];
        if (response.size() > tag.size() && response.compare(0, tag.size(), tag) == 0 &&
            response[tag.size()] == ' ') {
            replies->push_back(SplitTagged(response.substr(tag.size() + 1)));
            if (piece != 0 && replies->size() == sent + 1) {
                // Refused before its literal: the rest of that command is never sent.
                piece = 0;
                ++sent;
                if (!send_until_literal()) return false;
            }
            continue;
        }
        if (untagged) untagged(replies->size(), response);
    }
    return true;
}

}  // namespace gw
