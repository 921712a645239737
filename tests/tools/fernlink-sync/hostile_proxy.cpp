/*
 * A loopback proxy sits between the sync tool and the server, passing the client's bytes through
 * unchanged and rewriting whole server responses according to the fault currently set. Accept
 * takes connections on an ephemeral port and starts one Serve thread per client. Each session
 * connects upstream, forwards commands on a second thread, and reads whole responses with
 * ResponseReader. Each response goes through Rewrite, and the result is sent at once or a byte
 * every half second. The session then goes on, closes, or falls silent until the client hangs up.
 * The destructor stops accepting, shuts down every socket still listed as open so blocked reads
 * return, and joins all threads.
 */
#include "tests/tools/fernlink-sync/hostile_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace fernlink::test {
namespace {

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a write to a closed peer
// into a failed return instead of a SIGPIPE, and a zero or negative result ends the loop with
// false.
bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads whole responses of the server: a line, and after a line ending in "{n}" the n bytes of
// the literal and the rest of the response.
class ResponseReader {
public:
    explicit ResponseReader(int fd) : fd_(fd) {}

    // A response that announces a literal continues after the literal's bytes. For example, "* 3
    // FETCH (UID 7 BODY[] {12}\r\n" is followed by 12 raw bytes, then another pass reads the
    // closing ")\r\n". If the connection ends first, the partial response is dropped and nullopt
    // is returned.
    std::optional<std::string> Next() {
        std::string response;
        for (;;) {
            std::size_t eol;
            while ((eol = buffer_.find("\r\n")) == std::string::npos) {
                if (!Fill()) return std::nullopt;
            }
            const std::string line = buffer_.substr(0, eol + 2);
            buffer_.erase(0, eol + 2);
            response += line;
            const std::size_t open = line.rfind('{');
            // line[size-3] is the byte just before the CRLF, so only a line ending in "}" right
            // before CRLF, and holding a "{", counts as announcing a literal.
            if (line.size() < 4 || line[line.size() - 3] != '}' || open == std::string::npos) {
                return response;
            }
            // stoul reads the digits after "{" and stops at "}".
            const std::size_t size = std::stoul(line.substr(open + 1));
            while (buffer_.size() < size) {
                if (!Fill()) return std::nullopt;
            }
            response += buffer_.substr(0, size);
            buffer_.erase(0, size);
        }
    }

private:
    // Reads at most 64 KiB per call; false on close or error, which ends Next.
    bool Fill() {
        char chunk[65536];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int fd_;
    std::string buffer_;
};

// Only untagged FETCH responses carrying a BODY[] literal receive the body faults.
bool IsBodyFetch(const std::string& r) {
    return r.starts_with("* ") && r.find(" FETCH (") != std::string::npos &&
           r.find("BODY[] {") != std::string::npos;
}

// "* 3 FETCH (UID 7 BODY[] " of a body fetch: what comes before the body.
std::string BeforeBody(const std::string& r) {
    // Adding 7, the length of "BODY[] ", keeps the trailing space and drops the literal marker
    // from "{" on.
    return r.substr(0, r.find("BODY[] {") + 7);
}

// Go lets the session continue, Hang sends the bytes and then says nothing more, and Close ends
// the session after sending.
enum class Then { Go, Hang, Close };

struct Rewritten {
    std::string bytes;
    Then then = Then::Go;
    bool drip = false;
};

// Levels(3) gives "deep/deep/deep"; any n below 2 gives "deep".
std::string Levels(int n) {
    std::string name = "deep";
    for (int i = 1; i < n; ++i)
        name += "/deep";
    return name;
}

// listed belongs to one session, so the extra mailbox lines are appended to only the first XGWLIST
// response on each connection.
Rewritten Rewrite(Fault fault, const std::string& r, bool& listed) {
    switch (fault) {
        case Fault::None:
            break;
        case Fault::ClimbingAndBadNames:
            if (r.starts_with("* XGWLIST ") && !listed) {
                listed = true;
                return {r +
                        "* XGWLIST () \"/\" \"../../etc\" \"IPF.Contact\"\r\n"
                        "* XGWLIST () \"/\" \"a/../../b\" \"IPF.Task\"\r\n"
                        "* XGWLIST () \"/\" {5}\r\nn" +
                        std::string(1, '\0') + "l/x \"IPF.Note\"\r\n" +
                        "* XGWLIST () \"/\" \"bell\x07/x\" \"IPF.Note\"\r\n"};
            }
            break;
        case Fault::DeepName:
            if (r.starts_with("* XGWLIST ") && !listed) {
                listed = true;
                const std::string deep = Levels(3000);
                return {r + "* XGWLIST () \"/\" {" + std::to_string(deep.size()) + "}\r\n" + deep +
                        " \"IPF.Note\"\r\n"};
            }
            break;
        case Fault::HugeLiteral:
            // 2147483648 bytes are announced but only one header line follows, and the session
            // then hangs, leaving the client waiting for the rest.
            if (IsBodyFetch(r)) return {BeforeBody(r) + "{2147483648}\r\nFrom: x\r\n", Then::Hang};
            break;
        case Fault::EndlessLine:
            if (IsBodyFetch(r))
                return {BeforeBody(r) + "\"" + std::string(2 << 20, 'x'), Then::Hang};
            break;
        case Fault::HugeExists:
            if (r.starts_with("* ") && r.find(" EXISTS\r\n") != std::string::npos)
                return {"* 4000000000 EXISTS\r\n"};
            break;
        case Fault::ForeignAppendUid:
            // "[APPENDUID " is 11 characters, so start points at the UIDVALIDITY. For example,
            // "[APPENDUID 38505 3955]" becomes "[APPENDUID 38506 3955]".
            if (const std::size_t at = r.find("[APPENDUID "); at != std::string::npos) {
                const std::size_t start = at + 11;
                const std::size_t end = r.find(' ', start);
                const unsigned long validity = std::stoul(r.substr(start, end - start));
                return {r.substr(0, start) + std::to_string(validity + 1) + r.substr(end)};
            }
            break;
        case Fault::BrokenBodyStructure:
            if (IsBodyFetch(r))
                return {"* 1 FETCH (BODYSTRUCTURE (\"text\" NIL 12 (((\"x\"))\r\n" + r};
            break;
        case Fault::ByteASecond:
            if (IsBodyFetch(r)) return {r, Then::Go, true};
            break;
        case Fault::ClosedInsideALiteral:
            if (IsBodyFetch(r)) {
                const std::size_t open = r.find("BODY[] {");
                // Sends the header line plus half of everything after it, so with 100 bytes after
                // the header, 50 go out before the close.
                const std::size_t body = r.find("\r\n", open) + 2;
                return {r.substr(0, body + (r.size() - body) / 2), Then::Close};
            }
            break;
    }
    return {r};
}

}  // namespace

const char* FaultName(Fault fault) {
    switch (fault) {
        case Fault::None:
            return "none";
        case Fault::ClimbingAndBadNames:
            return "names that climb, and names with NUL or control characters";
        case Fault::DeepName:
            return "a name 3,000 levels deep";
        case Fault::HugeLiteral:
            return "a literal announced as 2 GB";
        case Fault::EndlessLine:
            return "an endless line without CRLF";
        case Fault::HugeExists:
            return "* 4000000000 EXISTS";
        case Fault::ForeignAppendUid:
            return "APPENDUID with a foreign UIDVALIDITY";
        case Fault::BrokenBodyStructure:
            return "a broken BODYSTRUCTURE";
        case Fault::ByteASecond:
            return "a byte a second";
        case Fault::ClosedInsideALiteral:
            return "the connection closed in the middle of a literal";
    }
    return "?";
}

HostileProxy::HostileProxy(std::uint16_t upstreamPort) : upstreamPort_(upstreamPort) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // On any failure the constructor returns without starting the acceptor; the destructor checks
    // joinable before joining.
    if (listen_ < 0 ||
        ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listen_, 16) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
}

HostileProxy::~HostileProxy() {
    stopping_.store(true);
    // Shutting down the listening socket wakes the blocked accept4, so Accept sees stopping_ and
    // returns.
    if (listen_ >= 0) ::shutdown(listen_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    {
        std::lock_guard lock(mutex_);
        // Shutting down every open socket makes the blocked recv calls in both threads of each
        // session return, so the joins below finish.
        for (int fd : open_)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& session : sessions_)
        session.join();
    // The listening socket is closed only after the acceptor has joined, so accept4 never runs on
    // a closed descriptor.
    if (listen_ >= 0) ::close(listen_);
}

void HostileProxy::Accept() {
    for (;;) {
        const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        // A connection accepted during shutdown is closed without starting a session.
        if (client < 0 || stopping_.load()) {
            if (client >= 0) ::close(client);
            return;
        }
        std::lock_guard lock(mutex_);
        sessions_.emplace_back([this, client] { Serve(client); });
    }
}

void HostileProxy::Serve(int client) {
    const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(upstreamPort_);
    if (upstream < 0 ||
        ::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(client);
        if (upstream >= 0) ::close(upstream);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Registered so the destructor can shut these sockets down.
        open_.push_back(client);
        open_.push_back(upstream);
    }
    // Shutting down both sockets unblocks whichever thread is still reading, including the
    // commands thread.
    auto end = [&] {
        ::shutdown(client, SHUT_RDWR);
        ::shutdown(upstream, SHUT_RDWR);
    };
    // The client's bytes go through unchanged.
    std::thread commands([&] {
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0 || !SendAll(upstream, std::string_view(chunk, static_cast<std::size_t>(n))))
                break;
        }
        end();
    });
    ResponseReader reader(upstream);
    bool listed = false;
    while (auto response = reader.Next()) {
        const Rewritten out = Rewrite(fault_.load(), *response, listed);
        bool sent = true;
        // Each byte is followed by a 500 ms poll on no descriptors, used purely as a sleep.
        if (out.drip) {
            for (std::size_t i = 0; sent && i < out.bytes.size(); ++i) {
                sent = SendAll(client, out.bytes.substr(i, 1));
                ::poll(nullptr, 0, 500);
            }
        } else {
            sent = SendAll(client, out.bytes);
        }
        if (!sent || out.then == Then::Close) break;
        // The commands thread ends only when the client closes or the destructor shuts the sockets
        // down; the descriptors are closed only after it has joined.
        if (out.then == Then::Hang) {
            // Says nothing more; the client's hang-up ends the session.
            commands.join();
            std::lock_guard lock(mutex_);
            std::erase(open_, client);
            std::erase(open_, upstream);
            ::close(client);
            ::close(upstream);
            return;
        }
    }
    // Reached when upstream ends, a send fails, or a Close fault fires. Both sockets are shut down
    // so the commands thread returns, and it is joined before the descriptors are closed and can
    // be reused.
    end();
    commands.join();
    std::lock_guard lock(mutex_);
    std::erase(open_, client);
    std::erase(open_, upstream);
    ::close(client);
    ::close(upstream);
}

}  // namespace fernlink::test
