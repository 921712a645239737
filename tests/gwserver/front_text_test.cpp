#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gwserver/backend_address.h"
#include "gwserver/line_channel.h"

namespace gw {
namespace {

TEST(TrailingLiteral, FindsOnlyAWellFormedMarkAtTheVeryEnd) {
    struct Case {
        const char* line;
        bool found;
        std::size_t size;
        bool non_sync;
    };
    const Case cases[] = {
        {"a APPEND INBOX {12}", true, 12, false},
        {"a APPEND INBOX (\\Seen) {0+}", true, 0, true},
        {"* 1 FETCH (BODY[] {3456}", true, 3456, false},
        {"a LOGIN {5}x", false, 0, false},               // not at the end
        {"a LOGIN \"{5}\"", false, 0, false},            // inside a quoted string
        {"a LOGIN {}", false, 0, false},                 // no digits
        {"a LOGIN {+}", false, 0, false},                // no digits
        {"a LOGIN {1a}", false, 0, false},               // not a number
        {"a LOGIN {-1}", false, 0, false},               // not a number
        {"a X {9999999999999999999}", false, 0, false},  // would overflow
        {"}", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto mark = TrailingLiteral(c.line);
        ASSERT_EQ(mark.has_value(), c.found);
        if (!mark) continue;
        EXPECT_EQ(mark->size, c.size);
        EXPECT_EQ(mark->non_sync, c.non_sync);
    }
}

TEST(BackendAddress, ReadsSchemeHostPortAndSecurity) {
    using S = BackendAddress::Security;
    struct Case {
        const char* url;
        bool starttls;
        bool ok;
        const char* host;
        int port;
        S security;
    };
    const Case cases[] = {
        {"imap://127.0.0.1:10143", false, true, "127.0.0.1", 10143, S::Plain},
        {"imap://mail.example.com", false, true, "mail.example.com", 143, S::Plain},
        {"imap://mail.example.com:143/", true, true, "mail.example.com", 143, S::StartTls},
        {"imaps://mail.example.com", false, true, "mail.example.com", 993, S::Tls},
        {"imaps://[::1]:1993", false, true, "::1", 1993, S::Tls},
        {"imaps://mail.example.com", true, false, "", 0, S::Tls},  // STARTTLS inside TLS
        {"http://mail.example.com", false, false, "", 0, S::Plain},
        {"imap://", false, false, "", 0, S::Plain},
        {"imap://host:", false, false, "", 0, S::Plain},
        {"imap://host:0", false, false, "", 0, S::Plain},
        {"imap://host:65536", false, false, "", 0, S::Plain},
        {"imap://host:12x", false, false, "", 0, S::Plain},
        {"imap://user@host", false, false, "", 0, S::Plain},  // no credentials in the address
        {"imap://[::1", false, false, "", 0, S::Plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::string error;
        auto a = BackendAddress::Parse(c.url, c.starttls, &error);
        ASSERT_EQ(a.has_value(), c.ok) << error;
        if (!a) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(a->host, c.host);
        EXPECT_EQ(a->port, c.port);
        EXPECT_EQ(a->security, c.security);
    }
}

// A transport that hands out a fixed text in small pieces.
class PieceTransport : public Transport {
public:
    PieceTransport(std::string text, std::size_t piece) : text_(std::move(text)), piece_(piece) {}
    ssize_t Read(char* buffer, std::size_t size) override {
        std::size_t n = std::min({size, piece_, text_.size() - pos_});
        text_.copy(buffer, n, pos_);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }
    bool WriteAll(std::string_view) override { return true; }
    bool HasBuffered() const override { return false; }
    int fd() const override { return -1; }

private:
    std::string text_;
    std::size_t piece_;
    std::size_t pos_ = 0;
};

TEST(LineChannel, SplitsLinesAndCountedBytesAcrossReadBoundaries) {
    for (std::size_t piece : {1u, 3u, 7u, 4096u}) {
        SCOPED_TRACE(piece);
        PieceTransport t("a1 OK x\r\n* 1 FETCH (BODY[] {5}\r\nab\r\nc)\nlast", piece);
        LineChannel channel(t);
        std::string line, bytes;
        ASSERT_EQ(channel.ReadLine(&line, 100), LineChannel::Status::Ok);
        EXPECT_EQ(line, "a1 OK x");
        ASSERT_EQ(channel.ReadLine(&line, 100), LineChannel::Status::Ok);
        EXPECT_EQ(line, "* 1 FETCH (BODY[] {5}");
        ASSERT_TRUE(channel.ReadBytes(5, [&](std::string_view p) {
            bytes.append(p);
            return true;
        }));
        EXPECT_EQ(bytes, "ab\r\nc");
        ASSERT_EQ(channel.ReadLine(&line, 100), LineChannel::Status::Ok);
        EXPECT_EQ(line, ")");  // a bare LF ends a line too
        EXPECT_EQ(channel.ReadLine(&line, 100), LineChannel::Status::Closed);
        EXPECT_FALSE(channel.ReadBytes(1, [](std::string_view) { return true; }));
    }
}

TEST(LineChannel, StopsAtTheLineLimitAndGoesOnAfterTheLine) {
    PieceTransport t("0123456789\r\nnext\r\n", 4);
    LineChannel channel(t);
    std::string line;
    EXPECT_EQ(channel.ReadLine(&line, 5), LineChannel::Status::TooLong);
    EXPECT_LE(line.size(), 6u);
    while (channel.ReadLine(&line, 5) == LineChannel::Status::TooLong) {
    }
    ASSERT_EQ(channel.ReadLine(&line, 5), LineChannel::Status::Ok);
    EXPECT_EQ(line, "next");
}

}  // namespace
}  // namespace gw
