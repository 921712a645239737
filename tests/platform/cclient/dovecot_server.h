#pragma once

// A throw-away Dovecot for conformance tests: its own configuration, users and mail in a temporary
// directory, listening on 127.0.0.1 at a free port. The test binds the port and hands the socket
// over (systemd-style socket activation), so there is no race for the port and no waiting for
// readiness: connections queue until Dovecot accepts them.

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "tests/support/temp_dir.h"

namespace cclient::test {

class DovecotServer {
public:
    // Why Dovecot cannot run here (not installed, not root), or empty when it can.
    static std::string Unavailable();

    // Users: alice/secret and bob/secret2. With `tls`, Dovecot is set up as shipped: plaintext
    // authentication refused without TLS, and STARTTLS with a fresh self-signed certificate.
    explicit DovecotServer(bool tls = false);
    ~DovecotServer();
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    uint16_t port() const { return port_; }
    // "{127.0.0.1:port/imap/user="<user>"}folder"
    std::string Spec(const std::string& folder = "", const std::string& user = "alice") const;
    // Dovecot's own log, for failure messages.
    std::string Log() const;
    // The SHA-256 fingerprint of the certificate ("AB:CD:..."), with `tls`.
    const std::string& fingerprint() const { return fingerprint_; }

private:
    fl::test::TempDir dir_;
    uint16_t port_ = 0;
    pid_t pid_ = -1;
    std::string fingerprint_;
};

}  // namespace cclient::test
