/*
 * Provides a one-connection IMAP server that follows a scripted transcript, plus helpers that make
 * a self-signed TLS identity and its fingerprint. The constructor binds the listening socket and
 * starts a thread that runs Run. Run accepts a single client, wraps it in a Connection, and walks
 * the script step by step, recording mismatches in failures_ under mutex_. Finish joins that
 * thread and returns the failures. The destructor writes to the wake pipe, and every bounded wait
 * in Connection and Run polls that pipe, so any pending wait ends at once.
 */
#include "tests/platform/cclient/fake_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace cclient::test {
namespace {

// Every poll in this file, apart from DRIP's pauses, uses this bound. A silent peer therefore ends
// a step after 30 seconds instead of blocking the thread forever.
constexpr int kPatienceMs = 30000;  // how long the server waits for the client at any point

// The search resumes after the inserted text, so a replacement that contains from is not expanded
// again. For example, Replace("{tag} OK", "{tag}", "A1") gives "A1 OK".
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Makes bytes readable in failure messages. For example, "OK\r\n" becomes OK\r\n written out as
// escapes, and byte 0x1b becomes \x1b.
std::string Printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Deleters that let unique_ptr free OpenSSL objects.
struct SslCtxFree {
    void operator()(SSL_CTX* p) const { SSL_CTX_free(p); }
};
struct SslFree {
    void operator()(SSL* p) const { SSL_free(p); }
};

// One accepted connection, plain or TLS, with bounded waits that a wake-up pipe can cut short.
class Connection {
public:
    // Connection owns fd and closes it on destruction. wake is only polled, never closed here.
    Connection(int fd, int wake) : fd_(fd), wake_(wake) {}
    ~Connection() {
        // The SSL object is freed first, while the descriptor it is bound to is still open.
        ssl_.reset();
        ::close(fd_);
    }

    // Builds a fresh context from the PEM identity. The parsed certificate and key are freed right
    // after loading, because the context holds its own references. WaitReadable comes before
    // SSL_accept so that a client that never sends a ClientHello, or a teardown, cannot block the
    // handshake. ERR_clear_error keeps any handshake errors from lingering in this thread's
    // OpenSSL error queue.
    bool StartTls(const TlsIdentity& identity) {
        ctx_.reset(SSL_CTX_new(TLS_server_method()));
        BIO* cert_bio = BIO_new_mem_buf(identity.certificate_pem.data(),
                                        static_cast<int>(identity.certificate_pem.size()));
        BIO* key_bio =
            BIO_new_mem_buf(identity.key_pem.data(), static_cast<int>(identity.key_pem.size()));
        X509* cert = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
        EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
        BIO_free(cert_bio);
        BIO_free(key_bio);
        const bool loaded = cert != nullptr && key != nullptr &&
                            SSL_CTX_use_certificate(ctx_.get(), cert) == 1 &&
                            SSL_CTX_use_PrivateKey(ctx_.get(), key) == 1;
        X509_free(cert);
        EVP_PKEY_free(key);
        if (!loaded) return false;
        ssl_.reset(SSL_new(ctx_.get()));
        SSL_set_fd(ssl_.get(), fd_);
        if (!WaitReadable()) return false;
        const bool ok = SSL_accept(ssl_.get()) == 1;
        ERR_clear_error();
        return ok;
    }

    bool Write(const std::string& data) {
        // Over TLS, one SSL_write call carries all the data. Plain sends loop because send may
        // write only part. MSG_NOSIGNAL turns a closed peer into a false return instead of
        // SIGPIPE.
        if (ssl_) return SSL_write(ssl_.get(), data.data(), static_cast<int>(data.size())) > 0;
        size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // Reads more bytes into the buffer; false when the client hung up, the wait ran out or the
    // server is being torn down.
    bool Fill() {
        char buf[16384];
        // Bytes that OpenSSL has already decrypted do not show up as socket readiness, so the wait
        // is skipped when SSL_pending reports any.
        if (!(ssl_ && SSL_pending(ssl_.get()) > 0) && !WaitReadable()) return false;
        const int n = ssl_ ? SSL_read(ssl_.get(), buf, sizeof buf)
                           : static_cast<int>(::recv(fd_, buf, sizeof buf, 0));
        if (n <= 0) return false;
        in_.append(buf, static_cast<size_t>(n));
        return true;
    }

    // Returns one line without its CR LF and keeps any bytes after it in in_ for the next read.
    bool ReadLine(std::string& line) {
        for (;;) {
            const size_t end = in_.find("\r\n");
            if (end != std::string::npos) {
                line = in_.substr(0, end);
                in_.erase(0, end + 2);
                return true;
            }
            if (!Fill()) return false;
        }
    }

    // Takes exactly n bytes, which may include CR LF, as a literal's content does.
    bool ReadExact(size_t n, std::string& out) {
        while (in_.size() < n) {
            if (!Fill()) return false;
        }
        out = in_.substr(0, n);
        in_.erase(0, n);
        return true;
    }

    // Discards input until Fill fails, that is, on hang-up, timeout or wake.
    void DrainUntilHangUp() {
        while (Fill())
            in_.clear();
    }

private:
    // Returns false on timeout or poll error, and whenever the wake pipe is readable, even if data
    // is also waiting.
    bool WaitReadable() {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(fds, 2, kPatienceMs) <= 0) return false;
        return (fds[1].revents & POLLIN) == 0;
    }

    int fd_;
    int wake_;
    std::unique_ptr<SSL_CTX, SslCtxFree> ctx_;
    std::unique_ptr<SSL, SslFree> ssl_;
    std::string in_;
};

}  // namespace

// Ignoring SIGPIPE affects the whole process, not just this server.
FakeServer::FakeServer(std::vector<std::string> script, const TlsIdentity* tls,
                       const std::string& address)
    : script_(std::move(script)), tls_(tls), address_(address) {
    // TLS writes go through write(2); a client that abandons the handshake must not kill the test.
    ::signal(SIGPIPE, SIG_IGN);
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    socklen_t len = sizeof addr;
    // addr keeps port 0, so bind chooses a free port, which getsockname reports.
    if (inet_pton(AF_INET, address_.c_str(), &addr.sin_addr) != 1) {
        throw std::runtime_error("fake server: bad address " + address_);
    }
    if (listen_fd_ < 0 ||
        ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 4) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0) {
        throw std::runtime_error("fake server cannot listen");
    }
    port_ = ntohs(addr.sin_port);
    // The thread starts last, so that port_ and the descriptors are set before Run reads them.
    thread_ = std::thread([this] { Run(); });
}

FakeServer::~FakeServer() {
    // The byte is never read back, so the pipe stays readable. Every later wait in Run or
    // Connection then ends immediately, not just the current one.
    if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
    if (thread_.joinable()) thread_.join();
    ::close(listen_fd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::string FakeServer::Spec(const std::string& folder, const std::string& options) const {
    return "{" + address_ + ":" + std::to_string(port_) + "/imap" + options + "/user=\"alice\"}" +
           folder;
}

std::vector<std::string> FakeServer::Finish() {
    // Blocks until the script ends, fails or times out. After this, the destructor finds the
    // thread already joined.
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
}

void FakeServer::Run() {
    auto fail = [this](std::string text) {
        std::lock_guard<std::mutex> lock(mutex_);
        failures_.push_back(std::move(text));
    };
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // Returns when the wait times out or the wake pipe fires before any connection. An empty
    // script records nothing, since it expects no client.
    if (::poll(fds, 2, kPatienceMs) <= 0 || (fds[0].revents & POLLIN) == 0) {
        if (!script_.empty()) fail("no client connected");
        return;
    }
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        fail("accept failed");
        return;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Connection conn(fd, wake_[0]);
    // Any step beginning with STARTTLS, "STARTTLS?" included, defers the handshake to that step
    // instead of starting TLS on accept.
    const bool starttls = std::any_of(script_.begin(), script_.end(), [](const std::string& step) {
        return step.rfind("STARTTLS", 0) == 0;
    });
    if (tls_ != nullptr && !starttls && !conn.StartTls(*tls_)) {
        if (!script_.empty()) fail("TLS handshake failed");
        return;
    }
    // Until a C: step captures a client tag, {tag} in server lines expands to "*".
    std::string tag = "*";
    for (const std::string& step : script_) {
        // body drops the three-character prefix ("S: ", "C: ", "R: ") and is empty for shorter
        // steps.
        const std::string body = step.size() > 3 ? step.substr(3) : std::string();
        if (step.rfind("S: ", 0) == 0 || step.rfind("S! ", 0) == 0) {
            std::string out = Replace(body, "{tag}", tag);
            // Only "S: " adds CR LF; "S! " sends the body as written.
            if (step[1] == ':') out += "\r\n";
            if (!conn.Write(out)) return fail("could not send: " + Printable(out));
        } else if (step.rfind("C: ", 0) == 0) {
            std::string line;
            if (!conn.ReadLine(line))
                return fail("expected \"" + Printable(body) + "\", got nothing");
            // The tag is the text before the first space. A line with no space yields the whole
            // line, because find returns npos.
            if (body.rfind("{tag}", 0) == 0) tag = line.substr(0, line.find(' '));
            const std::string expected = Replace(body, "{tag}", tag);
            if (line != expected) {
                return fail("expected \"" + Printable(expected) + "\", got \"" + Printable(line) +
                            "\"");
            }
        } else if (step.rfind("R: ", 0) == 0) {
            std::string bytes;
            if (!conn.ReadExact(body.size(), bytes) || bytes != body) {
                return fail("expected bytes \"" + Printable(body) + "\", got \"" +
                            Printable(bytes) + "\"");
            }
        } else if (step.rfind("DRIP: ", 0) == 0) {
            // A byte at a time, as a server that barely answers; stops when the client is gone.
            const std::string out = Replace(step.substr(6), "{tag}", tag);
            // Each byte is followed by a 250 ms pause that the wake pipe cuts short. A failed
            // write or a wake ends the step without recording a failure.
            for (char c : out) {
                if (!conn.Write(std::string(1, c))) return;
                pollfd wake{wake_[0], POLLIN, 0};
                if (::poll(&wake, 1, 250) > 0) return;
            }
        } else if (step == "STARTTLS") {
            if (tls_ == nullptr || !conn.StartTls(*tls_)) return fail("TLS handshake failed");
        } else if (step == "STARTTLS?") {
            // Unlike "STARTTLS", a failed handshake here ends quietly, because the client is
            // expected to abandon it.
            if (tls_ == nullptr || !conn.StartTls(*tls_)) return;
        } else if (step == "CLOSE") {
            // Returning destroys conn, which closes the socket.
            return;
        } else if (step == "HANG") {
            conn.DrainUntilHangUp();
            return;
        } else {
            return fail("bad script step: " + step);
        }
    }
}

// names must not be empty, because the first name becomes the CN. Version value 2 means X.509 v3.
// The certificate is valid from an hour ago until a day from now. Issuer equals subject, and the
// certificate is signed with its own key.
TlsIdentity MakeSelfSignedIdentity(const std::vector<std::string>& names) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* subject = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(names.front().c_str()), -1,
                               -1, 0);
    X509_set_issuer_name(cert, subject);
    std::string san;
    for (const std::string& name : names) {
        unsigned char buf[16];
        const bool ip = inet_pton(AF_INET, name.c_str(), buf) == 1 ||
                        inet_pton(AF_INET6, name.c_str(), buf) == 1;
        if (!san.empty()) san += ",";
        san += (ip ? "IP:" : "DNS:") + name;
    }
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, san.c_str());
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
    X509_sign(cert, key, EVP_sha256());

    TlsIdentity identity;
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    // The data points into the BIO, so it is copied before BIO_free.
    long len = BIO_get_mem_data(bio, &data);
    identity.certificate_pem.assign(data, static_cast<size_t>(len));
    BIO_free(bio);
    bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    len = BIO_get_mem_data(bio, &data);
    identity.key_pem.assign(data, static_cast<size_t>(len));
    BIO_free(bio);
    X509_free(cert);
    EVP_PKEY_free(key);
    return identity;
}

std::string Sha256Fingerprint(const TlsIdentity& identity) {
    BIO* bio = BIO_new_mem_buf(identity.certificate_pem.data(),
                               static_cast<int>(identity.certificate_pem.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // SHA-256 yields 32 bytes, giving 32 uppercase hex pairs joined by colons. buf[4] fits ":AB"
    // plus its terminating NUL.
    X509_digest(cert, EVP_sha256(), digest, &size);
    X509_free(cert);
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, i == 0 ? "%02X" : ":%02X", digest[i]);
        out += buf;
    }
    return out;
}

}  // namespace cclient::test
