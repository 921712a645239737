#pragma once

// A server that misbehaves on purpose, for runs of the real client: a proxy on 127.0.0.1 in front
// of a real server, forwarding every byte unchanged until told to misbehave. Then it rewrites the
// server's responses one at a time (a response is its line with its literals), as `Fault` says,
// for every connection from then on.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fernlink::test {

enum class Fault {
    None,
    ClimbingAndBadNames,   // XGWLIST adds "../../etc", "a/../../b", NUL and control names
    DeepName,              // XGWLIST adds a name 3,000 levels deep
    HugeLiteral,           // a message body announced as 2 GB, then silence
    EndlessLine,           // a message body as a quoted string that never ends
    HugeExists,            // "* 4000000000 EXISTS" in place of the real count
    ForeignAppendUid,      // APPENDUID with another UIDVALIDITY
    BrokenBodyStructure,   // an unsolicited FETCH whose BODYSTRUCTURE never closes
    ByteASecond,           // the message body answer dripped slowly
    ClosedInsideALiteral,  // hang up in the middle of a message body
};

const char* FaultName(Fault fault);

class HostileProxy {
public:
    explicit HostileProxy(std::uint16_t upstreamPort);
    ~HostileProxy();
    HostileProxy(const HostileProxy&) = delete;
    HostileProxy& operator=(const HostileProxy&) = delete;

    std::uint16_t Port() const { return port_; }
    void SetFault(Fault fault) { fault_.store(fault); }

private:
    void Accept();
    void Serve(int client);

    std::uint16_t upstreamPort_;
    int listen_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<Fault> fault_{Fault::None};
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<int> open_;  // sockets of live connections, shut down when the proxy goes
    std::vector<std::thread> sessions_;
};

}  // namespace fernlink::test
