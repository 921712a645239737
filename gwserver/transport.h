#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

typedef struct ssl_ctx_st SSL_CTX;

namespace gw {

// A connected byte stream: plain TCP or TLS over it. Owns the socket.
class Transport {
public:
    virtual ~Transport() = default;
    // Up to `size` bytes: > 0 read, 0 closed by the peer, < 0 error or timeout.
    virtual ssize_t Read(char* buffer, std::size_t size) = 0;
    // Sends everything; false when the peer is gone.
    [[nodiscard]] virtual bool WriteAll(std::string_view data) = 0;
    // Bytes already received and decrypted, readable without waiting on the socket.
    virtual bool HasBuffered() const = 0;
    virtual int fd() const = 0;
    // Gives up the socket without closing it (to start TLS on it); -1 when not plain.
    virtual int Release() { return -1; }
};

std::unique_ptr<Transport> PlainTransport(int fd);

// Runs the TLS handshake; nullptr (and *error) when it fails. The socket is closed then.
std::unique_ptr<Transport> TlsTransport(int fd, SSL_CTX* ctx, std::string* error);

// A server context from PEM certificate chain and key files; nullptr and *error on failure.
SSL_CTX* NewTlsServerContext(const std::string& cert_file, const std::string& key_file,
                             std::string* error);

}  // namespace gw
