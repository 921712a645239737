// fernlink-sync when the store refuses a write, and when the answer to an APPEND is lost with the
// connection after the server stored the message: the run says so, and the next run repairs
// without doubling anything.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/fernlink-sync/sync_cli_fixture.h"

namespace fernlink::test {
namespace {

// A TCP relay on 127.0.0.1 in front of gwserver. Once armed, the first APPEND that passes through
// reaches the server, but the connection is cut before the server's tagged answer gets back.
class AnswerDroppingRelay {
public:
    explicit AnswerDroppingRelay(std::uint16_t target) : target_(target) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0) {
            throw std::runtime_error("the relay cannot listen");
        }
        socklen_t size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { Accept(); });
    }
    ~AnswerDroppingRelay() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        acceptor_.join();
        for (auto& t : relays_)
            t.join();
    }
    std::uint16_t Port() const { return port_; }
    void Arm() { armed_ = true; }
    bool Dropped() const { return dropped_; }

private:
    void Accept() {
        for (;;) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            if (stopping_) {
                ::close(client);
                return;
            }
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(target_);
            if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            std::lock_guard lock(mutex_);
            relays_.emplace_back([this, client, server] { Relay(client, server); });
        }
    }

    // Forwards both ways; remembers the tag of an APPEND while armed and cuts the connection when
    // the server's line with that tag arrives.
    void Relay(int client, int server) {
        std::string fromClient, fromServer, tag;
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        char buffer[16384];
        for (;;) {
            if (::poll(fds, 2, 200) < 0) break;
            if (stopping_) break;
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0) break;
                if (armed_ && tag.empty()) {
                    fromClient.append(buffer, static_cast<std::size_t>(n));
                    for (std::size_t lf; (lf = fromClient.find('\n')) != std::string::npos;) {
                        const std::string line = fromClient.substr(0, lf);
                        fromClient.erase(0, lf + 1);
                        const auto space = line.find(' ');
                        if (space != std::string::npos && line.compare(space, 8, " APPEND ") == 0 &&
                            armed_.exchange(false)) {
                            tag = line.substr(0, space);
                            break;
                        }
                    }
                }
                if (::write(server, buffer, static_cast<std::size_t>(n)) != n) break;
            }
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::read(server, buffer, sizeof buffer);
                if (n <= 0) break;
                if (!tag.empty()) {
                    fromServer.append(buffer, static_cast<std::size_t>(n));
                    if (fromServer.find("\n" + tag + " ") != std::string::npos ||
                        fromServer.rfind(tag + " ", 0) == 0) {
                        dropped_ = true;
                        break;  // the server stored it; the client never hears so
                    }
                    // Lines before the answer ("+ go ahead") pass.
                    const auto lf = fromServer.rfind('\n');
                    if (lf != std::string::npos) fromServer.erase(0, lf + 1);
                }
                if (::write(client, buffer, static_cast<std::size_t>(n)) != n) break;
            }
        }
        ::close(client);
        ::close(server);
    }

    std::uint16_t target_;
    std::uint16_t port_ = 0;
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> armed_{false};
    std::atomic<bool> dropped_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> relays_;
};

class FaultInjection : public SyncCliTest {
protected:
    void SetUp() override {
        SyncCliTest::SetUp();
        SetUpMailbox("alice", true);
    }
    SyncResult SyncContacts(const SyncProcess::Environment& env = {}) {
        return Sync("alice", {"--folder", PathOf("alice", "Contacts")}, env);
    }
    void ExpectSettled(const Strings& expected) {
        EXPECT_EQ(ExactlyOnce(Subjects("alice", "Contacts"), expected), "") << "in the store";
        EXPECT_EQ(ExactlyOnce(ServerSubjects("alice", "Contacts"), expected), "")
            << "on the server";
        EXPECT_EQ(LogInconsistency("alice", "Contacts"), "");
    }
    void PointAliceAt(std::uint16_t port) {
        const SyncResult setup =
            Run({"setup", "--root", Root("alice").string(), "--store", StoreOf("alice"), "--host",
                 "127.0.0.1", "--port", std::to_string(port), "--login", "alice",
                 "--remember-password", "--password-stdin"},
                std::string(kAlicePassword) + "\n");
        ASSERT_EQ(setup.Status, 0) << setup.Errors;
    }
};

// The store refuses a save: of the sync log during the uploads, of the folder's UIDVALIDITY, of a
// downloaded item. The run reports it and exits 1; the next one completes the folder.
TEST_F(FaultInjection, ARefusedSaveIsReportedAndRepairedByTheNextRun) {
    struct Case {
        const char* refuse;
        bool reported;  // the folder's state could not be saved
    };
    const Case cases[] = {
        {"before-log-save:3", true},
        {"before-store-save:1", true},
        {"before-store-save:2", false},  // a downloaded item: tried again next run
    };
    Strings expected;
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refuse);
        ++round;
        const Strings mine = Numbered("Mine" + std::to_string(round), 4);
        const Strings theirs = Numbered("Theirs" + std::to_string(round), 3);
        CreateItems("alice", "Contacts", "contact", mine);
        if (round > 1) AppendOnServer("alice", "Contacts", theirs);
        expected.insert(expected.end(), mine.begin(), mine.end());
        if (round > 1) expected.insert(expected.end(), theirs.begin(), theirs.end());

        const SyncResult refused = SyncContacts({{"FERNLINK_SYNC_TEST_REFUSE", c.refuse}});
        EXPECT_EQ(refused.Status, c.reported ? 1 : 0) << refused.Errors;
        EXPECT_EQ(refused.Errors.find("could not be saved") != std::string::npos, c.reported)
            << refused.Errors;

        const SyncResult next = SyncContacts();
        ASSERT_EQ(next.Status, 0) << next.Errors;
        ExpectSettled(expected);
    }
}

// The server stores an appended item, but the connection drops before its answer: the run stops
// the folder's uploads, and the next run pairs the stored copy instead of sending the item again.
TEST_F(FaultInjection, ALostAppendAnswerDoublesNothing) {
    const Strings items = Numbered("Contact", 6);
    CreateItems("alice", "Contacts", "contact", items);
    ASSERT_EQ(SyncContacts().Status, 0);  // the folder exists on the server, empty or not
    const Strings more = Numbered("Later", 5);
    CreateItems("alice", "Contacts", "contact", more);

    {
        AnswerDroppingRelay relay(server_.Port());
        PointAliceAt(relay.Port());
        relay.Arm();
        const SyncResult dropped = SyncContacts();
        EXPECT_TRUE(relay.Dropped());
        EXPECT_EQ(dropped.Status, 1) << dropped.Errors;
        EXPECT_NE(dropped.Errors.find("connection to the server was lost"), std::string::npos)
            << dropped.Errors;
        // The stored message, and no more: the uploads stopped with the connection.
        EXPECT_EQ(ServerSubjects("alice", "Contacts").size(), items.size() + 1);
    }
    PointAliceAt(server_.Port());
    const SyncResult next = SyncContacts();
    ASSERT_EQ(next.Status, 0) << next.Errors;
    Strings all = items;
    all.insert(all.end(), more.begin(), more.end());
    ExpectSettled(all);
}

}  // namespace
}  // namespace fernlink::test
