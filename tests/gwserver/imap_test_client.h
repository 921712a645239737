#pragma once

#include <cstdint>
#include <string>

namespace gw::test {

// A minimal blocking IMAP client over a plain socket, for tests that need exact bytes on the wire.
class ImapTestClient {
public:
    // Connects to 127.0.0.1:port and reads the greeting (throws std::runtime_error on failure).
    explicit ImapTestClient(std::uint16_t port);
    ~ImapTestClient();
    ImapTestClient(const ImapTestClient&) = delete;
    ImapTestClient& operator=(const ImapTestClient&) = delete;

    const std::string& greeting() const { return greeting_; }

    // Sends raw bytes.
    void Send(const std::string& bytes);
    // One response line without its CRLF, with any literals it announces appended after it (as
    // "{n}\r\n<data>" exactly as received). Empty when the server closed the connection.
    std::string ReadResponse();
    // Sends "<tag> <text>\r\n" and returns every response up to and including the tagged one,
    // each followed by "\n".
    std::string Run(const std::string& text);
    // True when the server closed the connection (reads until EOF).
    bool Closed();

private:
    bool Fill();
    int fd_ = -1;
    int next_tag_ = 0;
    std::string buffer_;
    std::string greeting_;
};

}  // namespace gw::test
