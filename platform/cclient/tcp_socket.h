#pragma once

// A connected TCP socket with bounded waits: name resolution, connection with a timeout, and
// non-blocking reads and writes that wait with poll().

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/cclient/channel.h"
#include "platform/cclient/result.h"

namespace cclient {

class TcpSocket final : public Channel {
public:
    ~TcpSocket() override;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Resolves `host` and connects to the first address that answers within `timeout_seconds`.
    // Errors: "Host not found (#N): host" when the name does not resolve, "Can't connect to
    // host,port: reason" when no address accepts. `canonical_host` receives the resolver's
    // canonical name (the host itself when it has none).
    static Result<std::unique_ptr<TcpSocket>> Connect(const std::string& host, uint16_t port,
                                                      long timeout_seconds,
                                                      std::string* canonical_host);

    Result<size_t> Read(char* buffer, size_t size, long timeout_seconds) override;
    Status Write(std::string_view data, long timeout_seconds) override;
    const std::string& peer() const override { return peer_; }

    int fd() const { return fd_; }
    // Whether the connected address is a loopback address (the name it came from does not count).
    bool loopback() const { return loopback_; }

private:
    TcpSocket(int fd, std::string peer) : fd_(fd), peer_(std::move(peer)) {}

    int fd_;
    std::string peer_;
    bool loopback_ = false;
};

}  // namespace cclient
