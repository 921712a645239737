// The server program over real sockets: limits, literals, timeouts, shutdown, concurrency,
// durability and administration.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <thread>

#include "tests/gwserver/gwserver_process.h"
#include "tests/gwserver/imap_test_client.h"
#include "tests/support/test_paths.h"

namespace gw::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override { server.AddUser("alice", "pw", "Alice", "example.com"); }
    std::unique_ptr<ImapTestClient> LoggedIn() {
        auto c = std::make_unique<ImapTestClient>(server.Port());
        EXPECT_THAT(c->Run("LOGIN alice pw"), HasSubstr(" OK "));
        return c;
    }
    GwServerProcess server;
};

TEST_F(ServerTest, LimitsAreAnsweredAndTheConnectionGoesOn) {
    server.Start(false, {"--max-line", "200", "--max-literal", "1000"});
    auto c = LoggedIn();
    c->Send("a1 NOOP " + std::string(500, 'x') + "\r\n");
    EXPECT_EQ(c->ReadResponse(), "a1 BAD Line too long");
    c->Send("a2 APPEND INBOX {2000}\r\n");
    EXPECT_EQ(c->ReadResponse(), "a2 NO [TOOBIG] Literal too big");
    c->Send("a3 LIST \"\" (((((((((x)))))))))\r\n");
    EXPECT_EQ(c->ReadResponse(), "a3 BAD Lists nested too deeply");
    EXPECT_THAT(c->Run("NOOP"), HasSubstr(" OK NOOP completed"));
    c->Send("a4 APPEND INBOX {2000+}\r\n");
    EXPECT_EQ(c->ReadResponse(), "* BYE Literal too big");
    EXPECT_TRUE(c->Closed());
}

TEST_F(ServerTest, SynchronisingAndNonSynchronisingLiterals) {
    server.Start();
    auto c = LoggedIn();
    c->Send("s1 APPEND INBOX {7}\r\n");
    EXPECT_THAT(c->ReadResponse(), StartsWith("+ "));
    c->Send("A: b\r\n\r\n\r\n");
    EXPECT_THAT(c->ReadResponse(), testing::MatchesRegex("s1 OK \\[APPENDUID [0-9]+ 1\\] .*"));
    // With LITERAL+ a client pipelines commands without waiting.
    c->Send("s2 APPEND INBOX (\\Seen) {5+}\r\nhello\r\ns3 APPEND INBOX {5+}\r\nworld\r\n");
    EXPECT_THAT(c->ReadResponse(), HasSubstr("s2 OK [APPENDUID"));
    EXPECT_THAT(c->ReadResponse(), HasSubstr(" 3] APPEND completed"));
    c->Run("SELECT INBOX");
    EXPECT_EQ(c->Run("UID FETCH 2:3 (FLAGS BODY.PEEK[])"),
              "* 2 FETCH (UID 2 FLAGS (\\Seen) BODY[] {5}\r\nhello)\n"
              "* 3 FETCH (UID 3 FLAGS () BODY[] {5}\r\nworld)\n"
              "t3 OK UID FETCH completed\n");
    EXPECT_EQ(c->Run("UID FETCH 1 BODY.PEEK[TEXT]<2.10>"),
              "* 1 FETCH (UID 1 BODY[TEXT]<2> {0}\r\n)\nt4 OK UID FETCH completed\n");
}

TEST_F(ServerTest, WrongStateAndUnknownCommandsAreRefused) {
    server.Start();
    ImapTestClient c(server.Port());
    EXPECT_THAT(c.greeting(), StartsWith("* OK [CAPABILITY IMAP4rev1 "));
    struct Row {
        const char* command;
        const char* answer;
    };
    const Row before_login[] = {
        {"XGWINIT 1.0 abc", "t1 BAD Log in first"},
        {"SELECT INBOX", "t2 BAD Log in first"},
        {"AUTHENTICATE PLAIN", "t3 NO Unsupported authentication mechanism"},
        {"FROB", "t4 BAD Log in first"},
    };
    for (const Row& r : before_login) {
        SCOPED_TRACE(r.command);
        EXPECT_EQ(c.Run(r.command), std::string(r.answer) + "\n");
    }
    EXPECT_THAT(c.Run("LOGIN alice pw"), HasSubstr("t5 OK"));
    const Row after_login[] = {
        {"FROB", "t6 BAD Unknown command"},
        {"FETCH 1 FLAGS", "t7 BAD No mailbox selected"},
        {"XSWAPLET", "t8 NO No installer available"},
        {"LOGIN alice pw", "t9 BAD Already logged in"},
        {"XGWINIT 1.0 \"\"", "t10 BAD Invalid challenge"},
    };
    for (const Row& r : after_login) {
        SCOPED_TRACE(r.command);
        EXPECT_EQ(c.Run(r.command), std::string(r.answer) + "\n");
    }
    c.Run("SELECT INBOX");
    EXPECT_EQ(c.Run("FETCH 1:* (ENVELOPE)"), "t12 BAD Unsupported fetch item ENVELOPE\n");
    EXPECT_EQ(c.Run("STORE x FLAGS ()"), "t13 BAD Invalid sequence set\n");
    EXPECT_EQ(c.Run("STORE 1 +FLAGS (\\Recent)"), "t14 BAD Invalid flag\n");
}

TEST_F(ServerTest, IdleConnectionsAreClosed) {
    server.Start(false, {"--idle-timeout", "1"});
    ImapTestClient c(server.Port());
    EXPECT_EQ(c.ReadResponse(), "* BYE Idle timeout");
    EXPECT_TRUE(c.Closed());
    // The server logs the disconnection after closing the socket, so the line may trail the close.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.Log().find("disconnected: idle timeout") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_THAT(server.Log(), HasSubstr("disconnected: idle timeout"));
}

TEST_F(ServerTest, SigtermSaysGoodbyeToEveryConnection) {
    server.Start();
    auto a = LoggedIn();
    ImapTestClient b(server.Port());
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_EQ(a->ReadResponse(), "* BYE Server shutting down");
    EXPECT_EQ(b.ReadResponse(), "* BYE Server shutting down");
}

TEST_F(ServerTest, ManyConnectionsAtOnce) {
    server.Start();
    constexpr int kClients = 40;
    constexpr int kEach = 10;
    std::atomic<int> acknowledged{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i] {
            ImapTestClient c(server.Port());
            if (c.Run("LOGIN alice pw").find(" OK ") == std::string::npos) return;
            for (int j = 0; j < kEach; ++j) {
                std::string body = "Subject: " + std::to_string(i) + "/" + std::to_string(j);
                if (c.Run("APPEND INBOX {" + std::to_string(body.size()) + "+}\r\n" + body)
                        .find("[APPENDUID") != std::string::npos)
                    ++acknowledged;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(acknowledged, kClients * kEach);
    auto c = LoggedIn();
    EXPECT_THAT(c->Run("STATUS INBOX (MESSAGES UIDNEXT)"), HasSubstr("(MESSAGES 400 UIDNEXT 401)"));
}

TEST_F(ServerTest, KilledDuringAppendsKeepsEveryAcknowledgedMessage) {
    server.Start();
    std::map<int, std::string> acked;  // UID -> body
    {
        auto c = LoggedIn();
        std::regex uid_re("APPENDUID [0-9]+ ([0-9]+)");
        for (int i = 0; i < 100000; ++i) {
            std::string body = "Subject: message " + std::to_string(i) + "\r\n\r\n" +
                               std::string(static_cast<std::size_t>(i % 3000), 'x') + "\r\n";
            std::string answer;
            try {
                answer = c->Run("APPEND INBOX {" + std::to_string(body.size()) + "+}\r\n" + body);
            } catch (const std::exception&) {
                break;  // the server is gone
            }
            std::smatch m;
            if (!std::regex_search(answer, m, uid_re)) break;
            acked[std::stoi(m[1])] = body;
            // Kill in the middle of the run, while the next append is on its way.
            if (acked.size() == 300) {
                c->Send("x APPEND INBOX {5+}\r\nhello\r\n");
                server.Kill();
            }
        }
    }
    ASSERT_EQ(acked.size(), 300u);
    server.Start();
    auto c = LoggedIn();
    c->Run("SELECT INBOX");
    std::string all = c->Run("UID FETCH 1:* (UID BODY.PEEK[])");
    for (const auto& [uid, body] : acked) {
        SCOPED_TRACE(uid);
        EXPECT_THAT(all, HasSubstr("(UID " + std::to_string(uid) + " BODY[] {" +
                                   std::to_string(body.size()) + "}\r\n" + body + ")"));
    }
}

TEST_F(ServerTest, AdministrationRefusesBadInput) {
    const auto dir = server.DataDir().parent_path();
    EXPECT_EQ(server.Admin({"useradd", "alice"}, "x\n"), 1);   // exists
    EXPECT_EQ(server.Admin({"useradd", "ALICE"}, "x\n"), 1);   // logins ignore case
    EXPECT_EQ(server.Admin({"useradd", "bob"}, ""), 1);        // no password
    EXPECT_EQ(server.Admin({"useradd", "anyone"}, "x\n"), 1);  // reserved identifier
    EXPECT_EQ(server.Admin({"useradd", "a/b"}, "x\n"), 1);     // would break user/<login>/
    EXPECT_EQ(server.Admin({"useradd"}), 2);
    EXPECT_EQ(server.Admin({"passwd", "nobody"}, "x\n"), 1);
    EXPECT_EQ(server.Admin({"setacl", "alice", "INBOX", "bob", "lrz"}), 1);
    EXPECT_EQ(server.Admin({"set-proof", "--tag", "G", "--suffix", "GroupWare"}), 1);
    {
        std::ofstream(dir / "short.sig") << "abc";
        std::ofstream(dir / "file") << "payload";
    }
    EXPECT_EQ(
        server.Admin({"set-installer", (dir / "file").string(), (dir / "short.sig").string()}), 1);
    ASSERT_EQ(server.Admin({"keygen", "--private", (dir / "k").string(), "--public",
                            (dir / "k.pub").string()}),
              0);
    ASSERT_EQ(server.Admin({"sign", "--key", (dir / "k").string(), "--out",
                            (dir / "file.sig").string(), (dir / "file").string()}),
              0);
    EXPECT_EQ(server.Admin({"verify", "--pub", (dir / "k.pub").string(), "--sig",
                            (dir / "file.sig").string(), (dir / "file").string()}),
              0);
    std::ofstream(dir / "file", std::ios::app) << "!";
    EXPECT_EQ(server.Admin({"verify", "--pub", (dir / "k.pub").string(), "--sig",
                            (dir / "file.sig").string(), (dir / "file").string()}),
              1);
    EXPECT_EQ(
        std::filesystem::status(dir / "k").permissions() & std::filesystem::perms::others_read,
        std::filesystem::perms::none);
}

TEST_F(ServerTest, PasswordsAreStoredHashed) {
    server.Admin({"passwd", "alice"}, "new-password\n");
    std::string users;
    ASSERT_EQ(RunProgram({"sqlite3", (server.DataDir() / "gwserver.db").string(),
                          "SELECT password FROM users"},
                         "", &users),
              0);
    EXPECT_THAT(users, StartsWith("pbkdf2-sha256$"));
    EXPECT_THAT(users, Not(HasSubstr("new-password")));
    server.Start();
    ImapTestClient c(server.Port());
    EXPECT_THAT(c.Run("LOGIN alice pw"), HasSubstr("NO [AUTHENTICATIONFAILED]"));
    EXPECT_THAT(c.Run("LOGIN Alice new-password"), HasSubstr("OK"));
}

// `gwserver cert` makes a certificate the server serves STARTTLS with, and prints the fingerprint
// a client pins; the key is the owner's alone. Help goes to standard output with status 0.
TEST_F(ServerTest, CertificateForADemoAndHelp) {
    const auto dir = server.DataDir().parent_path() / "tls";
    std::string printed;
    ASSERT_EQ(
        RunProgram({fl::test::BuiltBinary("gwserver").string(), "cert", "--out", dir.string()}, "",
                   &printed),
        0)
        << printed;
    EXPECT_THAT(printed, HasSubstr("certificate " + (dir / "gwserver.crt").string()));
    EXPECT_THAT(printed, ::testing::MatchesRegex(
                             "(.|\n)*sha256 fingerprint ([0-9A-F]{2}:){31}[0-9A-F]{2}\n"));
    EXPECT_EQ(std::filesystem::status(dir / "gwserver.key").permissions() &
                  (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    server.Start(false, {"--cert", (dir / "gwserver.crt").string(), "--key",
                         (dir / "gwserver.key").string()});
    ImapTestClient c(server.Port());
    EXPECT_THAT(c.greeting(), HasSubstr(" STARTTLS"));
    EXPECT_THAT(c.greeting(), Not(HasSubstr("LOGINDISABLED")));  // a loopback peer

    for (const char* help : {"--help", "help"}) {
        std::string usage;
        EXPECT_EQ(RunProgram({fl::test::BuiltBinary("gwserver").string(), help}, "", &usage), 0);
        EXPECT_THAT(usage, HasSubstr("  cert --out DIR"));
    }
    EXPECT_EQ(RunProgram({fl::test::BuiltBinary("gwserver").string(), "cert"}, "", &printed), 2);
}

}  // namespace
}  // namespace gw::test
