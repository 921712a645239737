#pragma once

// TLS over a connected TCP socket (OpenSSL). The TLS engine works on memory buffers and the socket
// is driven here, so TLS waits are bounded by the same timeouts as plain ones.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cclient/channel.h"
#include "platform/cclient/result.h"

namespace cclient {

struct TlsOptions {
    std::string host;           // the name to check the certificate against (and to send as SNI)
    bool verify = true;         // check the chain against the system trust store and the name
    std::string ca_file;        // PEM certificates trusted besides the system store
    std::string fingerprint;    // SHA-256 of the server's certificate; when set, the only check
    long timeout_seconds = 60;  // the whole handshake
};

// Normalises a certificate fingerprint setting ("AB:CD:..", "abcd..", with or without colons or
// spaces) to 64 lower-case hex digits; none when it is not a SHA-256 fingerprint.
std::optional<std::string> NormaliseFingerprint(std::string_view text);

class TlsChannel final : public Channel {
public:
    ~TlsChannel() override;

    // Runs the handshake over `socket` (a plain channel). Errors: "TLS negotiation with
    // host,port failed: reason" and "Certificate of host,port not accepted: reason".
    static Result<std::unique_ptr<TlsChannel>> Start(std::unique_ptr<Channel> socket,
                                                     const TlsOptions& options);

    Result<size_t> Read(char* buffer, size_t size, long timeout_seconds) override;
    Status Write(std::string_view data, long timeout_seconds) override;
    const std::string& peer() const override { return socket_->peer(); }

    struct Engine;

private:
    TlsChannel(std::unique_ptr<Channel> socket, std::unique_ptr<Engine> engine);

    Status Flush(long timeout_seconds);
    Status Pull(long timeout_seconds);

    std::unique_ptr<Channel> socket_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace cclient
