#pragma once

// TLS over a connected TCP socket (OpenSSL). The TLS engine works on memory buffers and the socket
// is driven here, so TLS waits are bounded by the same timeouts as plain ones.

#include <memory>
#include <string>

#include "platform/cclient/channel.h"
#include "platform/cclient/result.h"
#include "platform/cclient/tcp_socket.h"

namespace cclient {

struct TlsOptions {
    std::string host;           // the name to check the certificate against (and to send as SNI)
    bool verify = true;         // check the chain against the system trust store and the name
    long timeout_seconds = 60;  // handshake
};

class TlsChannel final : public Channel {
public:
    ~TlsChannel() override;

    // Runs the handshake on `socket`. Errors: "TLS negotiation with host,port failed: reason" and
    // "Certificate of host,port not accepted: reason".
    static Result<std::unique_ptr<TlsChannel>> Start(std::unique_ptr<TcpSocket> socket,
                                                     const TlsOptions& options);

    Result<size_t> Read(char* buffer, size_t size, long timeout_seconds) override;
    Status Write(std::string_view data, long timeout_seconds) override;
    const std::string& peer() const override { return socket_->peer(); }

    struct Engine;

private:
    TlsChannel(std::unique_ptr<TcpSocket> socket, std::unique_ptr<Engine> engine);

    Status Flush(long timeout_seconds);
    Status Pull(long timeout_seconds);

    std::unique_ptr<TcpSocket> socket_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace cclient
