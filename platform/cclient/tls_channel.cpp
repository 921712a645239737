#include "platform/cclient/tls_channel.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <array>

namespace cclient {
namespace {

struct CtxDeleter {
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct SslDeleter {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};

bool IsIpAddress(const std::string& host) {
    unsigned char buf[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 ||
           inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// The oldest queued OpenSSL error as text, and the queue emptied.
std::string OpenSslReason(const char* fallback) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return fallback;
    std::array<char, 256> buf{};
    ERR_error_string_n(code, buf.data(), buf.size());
    return buf.data();
}

}  // namespace

struct TlsChannel::Engine {
    std::unique_ptr<SSL_CTX, CtxDeleter> ctx;
    std::unique_ptr<SSL, SslDeleter> ssl;
    BIO* in = nullptr;   // owned by ssl: bytes from the server
    BIO* out = nullptr;  // owned by ssl: bytes for the server
};

TlsChannel::TlsChannel(std::unique_ptr<TcpSocket> socket, std::unique_ptr<Engine> engine)
    : socket_(std::move(socket)), engine_(std::move(engine)) {}

TlsChannel::~TlsChannel() = default;

Result<std::unique_ptr<TlsChannel>> TlsChannel::Start(std::unique_ptr<TcpSocket> socket,
                                                      const TlsOptions& options) {
    const std::string failed = "TLS negotiation with " + socket->peer() + " failed: ";
    ERR_clear_error();
    auto engine = std::make_unique<Engine>();
    engine->ctx.reset(SSL_CTX_new(TLS_client_method()));
    if (!engine->ctx) return Error{failed + OpenSslReason("no TLS context")};
    SSL_CTX_set_min_proto_version(engine->ctx.get(), TLS1_2_VERSION);
    if (options.verify) {
        // The system trust store (SSL_CERT_FILE / SSL_CERT_DIR override it, as everywhere).
        if (SSL_CTX_set_default_verify_paths(engine->ctx.get()) != 1) {
            return Error{failed + OpenSslReason("no trust store")};
        }
        SSL_CTX_set_verify(engine->ctx.get(), SSL_VERIFY_PEER, nullptr);
    } else {
        SSL_CTX_set_verify(engine->ctx.get(), SSL_VERIFY_NONE, nullptr);
    }

    engine->ssl.reset(SSL_new(engine->ctx.get()));
    if (!engine->ssl) return Error{failed + OpenSslReason("no TLS session")};
    SSL* ssl = engine->ssl.get();
    const bool ip = IsIpAddress(options.host);
    if (!ip) SSL_set_tlsext_host_name(ssl, options.host.c_str());
    if (options.verify) {
        X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        const int set = ip ? X509_VERIFY_PARAM_set1_ip_asc(param, options.host.c_str())
                           : X509_VERIFY_PARAM_set1_host(param, options.host.c_str(), 0);
        if (set != 1) return Error{failed + OpenSslReason("bad host name")};
    }
    engine->in = BIO_new(BIO_s_mem());
    engine->out = BIO_new(BIO_s_mem());
    if (engine->in == nullptr || engine->out == nullptr) {
        BIO_free(engine->in);
        BIO_free(engine->out);
        return Error{failed + "out of memory"};
    }
    SSL_set_bio(ssl, engine->in, engine->out);
    SSL_set_connect_state(ssl);

    std::unique_ptr<TlsChannel> channel(new TlsChannel(std::move(socket), std::move(engine)));
    for (;;) {
        const int rc = SSL_do_handshake(ssl);
        if (auto flushed = channel->Flush(options.timeout_seconds); !flushed) {
            return Error{failed + flushed.error()};
        }
        if (rc == 1) break;
        const int err = SSL_get_error(ssl, rc);
        if (err == SSL_ERROR_WANT_READ) {
            if (auto pulled = channel->Pull(options.timeout_seconds); !pulled) {
                return Error{failed + pulled.error()};
            }
            continue;
        }
        const long verify = SSL_get_verify_result(ssl);
        if (options.verify && verify != X509_V_OK) {
            ERR_clear_error();
            return Error{"Certificate of " + channel->peer() +
                         " not accepted: " + X509_verify_cert_error_string(verify)};
        }
        return Error{failed + OpenSslReason("handshake refused")};
    }
    return channel;
}

Status TlsChannel::Flush(long timeout_seconds) {
    std::array<char, 16384> buf;
    for (;;) {
        const int n = BIO_read(engine_->out, buf.data(), static_cast<int>(buf.size()));
        if (n <= 0) return {};
        if (auto written = socket_->Write(std::string_view(buf.data(), static_cast<size_t>(n)),
                                          timeout_seconds);
            !written) {
            return written;
        }
    }
}

Status TlsChannel::Pull(long timeout_seconds) {
    std::array<char, 16384> buf;
    auto n = socket_->Read(buf.data(), buf.size(), timeout_seconds);
    if (!n) return std::move(n).TakeError();
    if (BIO_write(engine_->in, buf.data(), static_cast<int>(n.value())) !=
        static_cast<int>(n.value())) {
        return Error{"Connection to " + peer() + " broken: out of memory"};
    }
    return {};
}

Result<size_t> TlsChannel::Read(char* buffer, size_t size, long timeout_seconds) {
    SSL* ssl = engine_->ssl.get();
    for (;;) {
        ERR_clear_error();
        const int rc = SSL_read(ssl, buffer, static_cast<int>(std::min<size_t>(size, 1 << 30)));
        if (auto flushed = Flush(timeout_seconds); !flushed) return std::move(flushed).TakeError();
        if (rc > 0) return static_cast<size_t>(rc);
        const int err = SSL_get_error(ssl, rc);
        if (err == SSL_ERROR_WANT_READ) {
            if (auto pulled = Pull(timeout_seconds); !pulled) return std::move(pulled).TakeError();
            continue;
        }
        if (err == SSL_ERROR_ZERO_RETURN) {
            return Error{"Connection to " + peer() + " closed by the server"};
        }
        return Error{"Connection to " + peer() + " broken: " + OpenSslReason("TLS failure")};
    }
}

Status TlsChannel::Write(std::string_view data, long timeout_seconds) {
    SSL* ssl = engine_->ssl.get();
    while (!data.empty()) {
        ERR_clear_error();
        const int chunk = static_cast<int>(std::min<size_t>(data.size(), 1 << 20));
        const int rc = SSL_write(ssl, data.data(), chunk);
        if (auto flushed = Flush(timeout_seconds); !flushed) return flushed;
        if (rc > 0) {
            data.remove_prefix(static_cast<size_t>(rc));
            continue;
        }
        const int err = SSL_get_error(ssl, rc);
        if (err == SSL_ERROR_WANT_READ) {
            if (auto pulled = Pull(timeout_seconds); !pulled) return pulled;
            continue;
        }
        return Error{"Connection to " + peer() + " broken: " + OpenSslReason("TLS failure")};
    }
    return {};
}

}  // namespace cclient
