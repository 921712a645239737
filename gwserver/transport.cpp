#include "gwserver/transport.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace gw {
namespace {

std::string SslError() {
    unsigned long e = ERR_get_error();
    if (e == 0) return "connection closed";
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    ERR_clear_error();
    return buf;
}

class Plain : public Transport {
public:
    explicit Plain(int fd) : fd_(fd) {}
    ~Plain() override {
        if (fd_ >= 0) ::close(fd_);
    }
    int Release() override {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    ssize_t Read(char* buffer, std::size_t size) override {
        for (;;) {
            ssize_t n = ::recv(fd_, buffer, size, 0);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }
    bool WriteAll(std::string_view data) override {
        while (!data.empty()) {
            ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    bool HasBuffered() const override { return false; }
    int fd() const override { return fd_; }

private:
    int fd_;
};

class Tls : public Transport {
public:
    Tls(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
    ~Tls() override {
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

}  // namespace

std::unique_ptr<Transport> PlainTransport(int fd) {
    return std::make_unique<Plain>(fd);
}

std::unique_ptr<Transport> TlsTransport(int fd, SSL_CTX* ctx, std::string* error) {
    SSL* ssl = SSL_new(ctx);
    if (!ssl || SSL_set_fd(ssl, fd) != 1 || SSL_accept(ssl) != 1) {
        *error = SslError();
        SSL_free(ssl);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<Tls>(fd, ssl);
}

SSL_CTX* NewTlsServerContext(const std::string& cert_file, const std::string& key_file,
                             std::string* error) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) {
        *error = SslError();
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_mode(ctx, SSL_MODE_AUTO_RETRY);
    if (SSL_CTX_use_certificate_chain_file(ctx, cert_file.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, key_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(ctx) != 1) {
        *error = SslError();
        SSL_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

}  // namespace gw
