#include "tests/gwserver/imap_test_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace gw::test {

ImapTestClient::ImapTestClient(std::uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port));
    timeval tv{30, 0};  // a hung server fails the test instead of hanging it
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    greeting_ = ReadResponse();
}

ImapTestClient::~ImapTestClient() {
    close(fd_);
}

void ImapTestClient::Send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("send failed");
        done += static_cast<std::size_t>(n);
    }
}

bool ImapTestClient::Fill() {
    char buf[65536];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return false;
    buffer_.append(buf, static_cast<std::size_t>(n));
    return true;
}

std::string ImapTestClient::ReadResponse() {
    std::string out;
    for (;;) {
        std::size_t lf;
        while ((lf = buffer_.find("\r\n")) == std::string::npos)
            if (!Fill()) return out;
        std::string line = buffer_.substr(0, lf);
        buffer_.erase(0, lf + 2);
        out += line;
        // A line ending in {n} is followed by n bytes of literal data, then the rest of the line.
        std::size_t open = line.rfind('{');
        if (line.empty() || line.back() != '}' || open == std::string::npos) return out;
        std::size_t n = std::stoul(line.substr(open + 1, line.size() - open - 2));
        while (buffer_.size() < n)
            if (!Fill()) return out;
        out += "\r\n" + buffer_.substr(0, n);
        buffer_.erase(0, n);
    }
}

std::string ImapTestClient::Run(const std::string& text) {
    std::string tag = "t" + std::to_string(++next_tag_);
    Send(tag + " " + text + "\r\n");
    std::string all;
    for (;;) {
        std::string r = ReadResponse();
        if (r.empty()) return all + "<closed>\n";
        all += r + "\n";
        if (r.compare(0, tag.size() + 1, tag + " ") == 0) return all;
    }
}

bool ImapTestClient::Closed() {
    while (Fill())
        buffer_.clear();
    return true;
}

}  // namespace gw::test
