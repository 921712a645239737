/*
 * Runs TLS over an already connected Channel with OpenSSL working on memory BIOs, so OpenSSL never
 * touches the socket. Start builds the context and session, sets up chain and host-name checks or
 * a pinned SHA-256 fingerprint, and drives the handshake. Read and Write then use SSL_read and
 * SSL_write. After every OpenSSL call Flush drains the output BIO to the socket, and when OpenSSL
 * wants more data Pull moves one socket read into the input BIO. Certificate problems are worded
 * apart from negotiation failures.
 */
#include "platform/cclient/tls_channel.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <array>
#include <cctype>

#include "platform/cclient/deadline.h"

namespace cclient {
namespace {

struct CtxDeleter {
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct SslDeleter {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};

// SNI and host checks differ for literal addresses; the buffer fits either address form.
bool IsIpAddress(const std::string& host) {
    unsigned char buf[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 ||
           inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// The oldest queued OpenSSL error as text, and the queue emptied.
std::string OpenSslReason(const char* fallback) {
    // Takes the oldest entry and clears the rest, so stale entries cannot be blamed for a later
    // failure.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return fallback;
    std::array<char, 256> buf{};
    ERR_error_string_n(code, buf.data(), buf.size());
    return buf.data();
}

// SHA-256 of the certificate's DER form, as 64 lower-case hex digits.
std::string CertificateFingerprint(X509* cert) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // An empty result never equals a normalised pin, which is always 64 digits, so a digest
    // failure fails the pin check.
    if (X509_digest(cert, EVP_sha256(), digest, &size) != 1) return {};
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        // High nibble then low nibble: byte 0xA3 gives a then 3.
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

}  // namespace

// Accepts hex in either case with colons or spaces between, e.g. 32 pairs like AB:CD become 64
// lower-case digits; any other character or length gives nullopt.
std::optional<std::string> NormaliseFingerprint(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == ':' || c == ' ') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (out.size() != 64) return std::nullopt;
    return out;
}

// Members are destroyed in reverse order, so the session is freed before its context.
struct TlsChannel::Engine {
    std::unique_ptr<SSL_CTX, CtxDeleter> ctx;
    std::unique_ptr<SSL, SslDeleter> ssl;
    BIO* in = nullptr;   // owned by ssl: bytes from the server
    BIO* out = nullptr;  // owned by ssl: bytes for the server
};

TlsChannel::TlsChannel(std::unique_ptr<Channel> socket, std::unique_ptr<Engine> engine)
    : socket_(std::move(socket)), engine_(std::move(engine)) {}

TlsChannel::~TlsChannel() = default;

Result<std::unique_ptr<TlsChannel>> TlsChannel::Start(std::unique_ptr<Channel> socket,
                                                      const TlsOptions& options) {
    // Both prefixes are built now, because socket is moved into the channel later.
    const std::string failed = "TLS negotiation with " + socket->peer() + " failed: ";
    const std::string refused = "Certificate of " + socket->peer() + " not accepted: ";
    std::string pinned;
    if (!options.fingerprint.empty()) {
        auto normal = NormaliseFingerprint(options.fingerprint);
        if (!normal) {
            return Error{refused +
                         "the certificate fingerprint set for the account is not a "
                         "SHA-256 fingerprint (64 hex digits)"};
        }
        pinned = *normal;
    }
    // A pinned certificate replaces the chain and name checks: it is what a self-signed server
    // is trusted by.
    const bool verify_chain = options.verify && pinned.empty();
    // Drops errors queued by unrelated earlier calls so OpenSslReason reports this negotiation's
    // own failure.
    ERR_clear_error();
    auto engine = std::make_unique<Engine>();
    engine->ctx.reset(SSL_CTX_new(TLS_client_method()));
    if (!engine->ctx) return Error{failed + OpenSslReason("no TLS context")};
    SSL_CTX_set_min_proto_version(engine->ctx.get(), TLS1_2_VERSION);
    if (verify_chain) {
        // The system trust store (SSL_CERT_FILE / SSL_CERT_DIR override it, as everywhere).
        if (SSL_CTX_set_default_verify_paths(engine->ctx.get()) != 1) {
            return Error{failed + OpenSslReason("no trust store")};
        }
        // The account's CA file adds to the system store rather than replacing it.
        if (!options.ca_file.empty() &&
            SSL_CTX_load_verify_locations(engine->ctx.get(), options.ca_file.c_str(), nullptr) !=
                1) {
            ERR_clear_error();
            return Error{refused + "cannot read the CA file " + options.ca_file};
        }
        // With SSL_VERIFY_PEER a failed chain or name check aborts the handshake.
        SSL_CTX_set_verify(engine->ctx.get(), SSL_VERIFY_PEER, nullptr);
    } else {
        // Any certificate passes the handshake here; a pin, when set, is compared afterwards.
        SSL_CTX_set_verify(engine->ctx.get(), SSL_VERIFY_NONE, nullptr);
    }

    engine->ssl.reset(SSL_new(engine->ctx.get()));
    if (!engine->ssl) return Error{failed + OpenSslReason("no TLS session")};
    SSL* ssl = engine->ssl.get();
    const bool ip = IsIpAddress(options.host);
    // SNI never carries an IP literal, so it is only sent for names.
    if (!ip) SSL_set_tlsext_host_name(ssl, options.host.c_str());
    if (verify_chain) {
        X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
        // Rejects partial wildcards such as f*o.domain while still allowing a whole left-most
        // label *.
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        // An address is matched against the certificate's IP entries, a name against its DNS
        // names.
        const int set = ip ? X509_VERIFY_PARAM_set1_ip_asc(param, options.host.c_str())
                           : X509_VERIFY_PARAM_set1_host(param, options.host.c_str(), 0);
        if (set != 1) return Error{failed + OpenSslReason("bad host name")};
    }
    engine->in = BIO_new(BIO_s_mem());
    engine->out = BIO_new(BIO_s_mem());
    if (engine->in == nullptr || engine->out == nullptr) {
        // Neither BIO belongs to ssl yet, so both are freed here; BIO_free accepts null.
        BIO_free(engine->in);
        BIO_free(engine->out);
        return Error{failed + "out of memory"};
    }
    // From here ssl owns both BIOs and frees them with itself.
    SSL_set_bio(ssl, engine->in, engine->out);
    SSL_set_connect_state(ssl);

    std::unique_ptr<TlsChannel> channel(new TlsChannel(std::move(socket), std::move(engine)));
    // A server that feeds the handshake a byte at a time still gets no more than the timeout.
    const Deadline deadline = Deadline::In(options.timeout_seconds);
    auto out_of_time = [&] {
        return Error{failed + "no handshake within " + std::to_string(options.timeout_seconds) +
                     " seconds"};
    };
    for (;;) {
        const int rc = SSL_do_handshake(ssl);
        // Checked even after a finished step, so a handshake completed past the deadline is still
        // refused.
        if (deadline.Passed()) return out_of_time();
        // Each step, including the last, may queue records for the server, so they are flushed
        // before rc is examined.
        if (auto flushed = channel->Flush(deadline.SecondsLeft(options.timeout_seconds));
            !flushed) {
            return Error{failed + flushed.error()};
        }
        if (rc == 1) break;
        const int err = SSL_get_error(ssl, rc);
        // OpenSSL needs server bytes: one socket read, bounded by the time left, feeds the input
        // BIO before the step repeats.
        if (err == SSL_ERROR_WANT_READ) {
            const long left = deadline.SecondsLeft(options.timeout_seconds);
            if (left == 0) return out_of_time();
            if (auto pulled = channel->Pull(left); !pulled) return Error{failed + pulled.error()};
            continue;
        }
        // A failed chain or name check surfaces as a handshake error; the verify result tells it
        // apart so it reads as a refused certificate.
        const long verify = SSL_get_verify_result(ssl);
        if (verify_chain && verify != X509_V_OK) {
            ERR_clear_error();
            return Error{refused + X509_verify_cert_error_string(verify)};
        }
        return Error{failed + OpenSslReason("handshake refused")};
    }
    if (!pinned.empty()) {
        // get0 adds no reference, so cert is not freed here.
        X509* cert = SSL_get0_peer_certificate(ssl);
        const std::string actual = cert != nullptr ? CertificateFingerprint(cert) : std::string();
        if (actual != pinned) {
            return Error{refused + "its SHA-256 fingerprint " +
                         (actual.empty() ? std::string("(none)") : actual) +
                         " is not the one set for the account"};
        }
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
    // One socket read per call; if a record is still incomplete OpenSSL asks again through
    // WANT_READ.
    auto n = socket_->Read(buf.data(), buf.size(), timeout_seconds);
    if (!n) return std::move(n).TakeError();
    // A memory BIO takes a whole write unless it cannot grow, hence the out-of-memory text.
    if (BIO_write(engine_->in, buf.data(), static_cast<int>(n.value())) !=
        static_cast<int>(n.value())) {
        return Error{"Connection to " + peer() + " broken: out of memory"};
    }
    return {};
}

Result<size_t> TlsChannel::Read(char* buffer, size_t size, long timeout_seconds) {
    SSL* ssl = engine_->ssl.get();
    // A record dripped in byte by byte must still arrive within the one timeout.
    const Deadline deadline = Deadline::In(timeout_seconds);
    for (;;) {
        ERR_clear_error();
        // The cap at 2^30 keeps the int count in range; returning fewer bytes than asked is
        // allowed.
        const int rc = SSL_read(ssl, buffer, static_cast<int>(std::min<size_t>(size, 1 << 30)));
        // Reading can queue outgoing records, such as answers to post-handshake messages, so they
        // are flushed every turn.
        if (auto flushed = Flush(timeout_seconds); !flushed) return std::move(flushed).TakeError();
        if (rc > 0) return static_cast<size_t>(rc);
        const int err = SSL_get_error(ssl, rc);
        if (err == SSL_ERROR_WANT_READ) {
            const long left = deadline.SecondsLeft(timeout_seconds);
            if (left == 0) {
                return Error{"No answer from " + peer() + " within " +
                             std::to_string(timeout_seconds) + " seconds"};
            }
            if (auto pulled = Pull(left); !pulled) return std::move(pulled).TakeError();
            continue;
        }
        // close_notify from the server: an orderly end, worded like a plain socket close.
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
        // At most 1 MiB per SSL_write keeps the int count in range; the loop sends the rest.
        const int chunk = static_cast<int>(std::min<size_t>(data.size(), 1 << 20));
        const int rc = SSL_write(ssl, data.data(), chunk);
        // Encrypted records wait in the output BIO, so each chunk reaches the socket before the
        // next is encrypted.
        if (auto flushed = Flush(timeout_seconds); !flushed) return flushed;
        if (rc > 0) {
            data.remove_prefix(static_cast<size_t>(rc));
            continue;
        }
        const int err = SSL_get_error(ssl, rc);
        // Protocol traffic can make a write wait for server data, which is pulled in before
        // retrying.
        if (err == SSL_ERROR_WANT_READ) {
            if (auto pulled = Pull(timeout_seconds); !pulled) return pulled;
            continue;
        }
        return Error{"Connection to " + peer() + " broken: " + OpenSslReason("TLS failure")};
    }
    return {};
}

}  // namespace cclient
