#pragma once

// A byte channel to the server: plain TCP or TLS over it. Every wait is bounded by a timeout, and
// every failure comes back as an error text naming the server.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/cclient/result.h"

namespace cclient {

class Channel {
public:
    virtual ~Channel() = default;

    // Reads at least one and at most `size` bytes, waiting at most `timeout_seconds` for the
    // first. A closed connection, a timeout or an I/O failure is an error.
    virtual Result<size_t> Read(char* buffer, size_t size, long timeout_seconds) = 0;

    // Writes all of `data`; waits at most `timeout_seconds` each time the connection stalls.
    virtual Status Write(std::string_view data, long timeout_seconds) = 0;

    // "host,port", as the error texts name the server.
    virtual const std::string& peer() const = 0;
};

}  // namespace cclient
