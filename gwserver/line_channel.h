#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "gwserver/transport.h"

namespace gw {

// A literal announced at the end of an IMAP line: "{n}" or, from a client, "{n+}".
struct LiteralMark {
    std::size_t size = 0;
    bool non_sync = false;
    std::size_t length = 0;  // characters of the mark, braces included
};

// The literal announced at the end of `line` (line end already removed), if any.
std::optional<LiteralMark> TrailingLiteral(std::string_view line);

// Reads an IMAP byte stream in lines and counted runs of bytes, through a small buffer so that no
// literal is ever held whole. Does not own the transport.
class LineChannel {
public:
    explicit LineChannel(Transport& transport) : t_(transport) {}

    enum class Status { Ok, Closed, TooLong };

    // One line without its line end (CRLF or a bare LF). TooLong: the line exceeded `max` bytes;
    // the rest of it is still unread.
    Status ReadLine(std::string* line, std::size_t max);
    // Exactly `n` bytes, handed to `sink` in pieces; false when the stream ends first or the sink
    // refuses a piece.
    template <typename Sink>
    bool ReadBytes(std::size_t n, Sink&& sink) {
        while (n > 0) {
            if (pos_ == buffer_.size() && !Fill()) return false;
            std::size_t take = std::min(n, buffer_.size() - pos_);
            if (!sink(std::string_view(buffer_).substr(pos_, take))) return false;
            pos_ += take;
            n -= take;
        }
        return true;
    }
    // Bytes that can be read without waiting on the socket.
    bool HasBuffered() const { return pos_ < buffer_.size() || t_.HasBuffered(); }
    Transport& transport() { return t_; }

private:
    bool Fill();

    Transport& t_;
    std::string buffer_;
    std::size_t pos_ = 0;
};

}  // namespace gw
