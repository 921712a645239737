// gwserver's administration commands that a running server must not disturb: backup, and the
// password prompt of useradd on a terminal.

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/gwserver/gwserver_process.h"
#include "tests/gwserver/imap_test_client.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace gw::test {
namespace {

// Logs in and appends `count` small messages to INBOX, each committed by the server.
void AppendMessages(ImapTestClient& client, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string text = "Subject: m" + std::to_string(i) + "\r\n\r\nbody\r\n";
        ASSERT_NE(client.Run("APPEND INBOX {" + std::to_string(text.size()) + "+}\r\n" + text)
                      .find(" OK "),
                  std::string::npos);
    }
}

// The number of messages in INBOX as a server on `port` reports it.
std::string ExistsLine(std::uint16_t port) {
    ImapTestClient client(port);
    client.Run("LOGIN alice secret");
    const std::string answer = client.Run("SELECT INBOX");
    const auto at = answer.find(" EXISTS");
    if (at == std::string::npos) return answer;
    return answer.substr(answer.rfind('*', at), at - answer.rfind('*', at) + 7);
}

// A backup taken while the server runs, with the messages still in the write-ahead log and a
// client connected, holds all of them; restored into a fresh data folder it serves them.
TEST(GwServerAdmin, BackupWhileRunningHoldsEveryMessage) {
    GwServerProcess server;
    server.AddUser("alice", "secret");
    server.Start();
    ImapTestClient client(server.Port());
    ASSERT_NE(client.Run("LOGIN alice secret").find(" OK "), std::string::npos);
    AppendMessages(client, 120);
    ASSERT_TRUE(std::filesystem::exists(server.DataDir() / "gwserver.db-wal"));

    fl::test::TempDir dir;
    const std::filesystem::path copy = dir.path() / "backup.db";
    ASSERT_EQ(server.Admin({"backup", copy.string()}), 0);
    struct stat info {};
    ASSERT_EQ(::stat(copy.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The copy stands alone: nothing of it is left in a log beside it.
    EXPECT_FALSE(std::filesystem::exists(copy.string() + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(copy.string() + ".partial"));

    // The server goes on; a later backup replaces the file.
    AppendMessages(client, 1);
    ASSERT_EQ(server.Admin({"backup", copy.string()}), 0);

    GwServerProcess restored;
    std::filesystem::create_directories(restored.DataDir());
    std::filesystem::copy_file(copy, restored.DataDir() / "gwserver.db");
    restored.Start();
    EXPECT_EQ(ExistsLine(restored.Port()), "* 121 EXISTS");

    // Bad lines and a missing database say so and leave nothing behind.
    const std::vector<std::vector<std::string>> bad = {
        {"backup"}, {"backup", "a", "b"}, {"backup", "--bogus", "x", copy.string()}};
    for (const auto& args : bad) {
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EQ(server.Admin(args), 2);
    }
    GwServerProcess empty;
    EXPECT_EQ(empty.Admin({"backup", (dir.path() / "none.db").string()}), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "none.db"));
}

// useradd on a terminal asks twice with echo off; differing answers add nobody.
TEST(GwServerAdmin, UseraddAsksForThePasswordWithEchoOff) {
    struct Case {
        const char* login;
        const char* first;
        const char* second;
        int status;
    };
    const Case cases[] = {{"carol", "pw-carol", "pw-carol", 0}, {"dave", "one", "two", 1}};
    GwServerProcess server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        std::string program = fl::test::BuiltBinary("gwserver").string();
        std::string data = server.DataDir().string();
        std::vector<std::string> argv = {program, "useradd", "--data", data, c.login};
        std::vector<char*> pointers;
        for (auto& a : argv)
            pointers.push_back(a.data());
        pointers.push_back(nullptr);
        int master = -1;
        const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            ::execv(pointers[0], pointers.data());
            ::_exit(127);
        }
        ASSERT_GT(pid, 0);
        std::string shown;
        int answered = 0;
        bool echoOff = true;
        char chunk[256];
        for (;;) {
            const ssize_t n = ::read(master, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            shown.append(chunk, static_cast<std::size_t>(n));
            const char* prompts[] = {"Password for ", "Again: "};
            if (answered < 2 && shown.find(prompts[answered]) != std::string::npos) {
                termios mode{};
                ::tcgetattr(master, &mode);
                echoOff = echoOff && (mode.c_lflag & ECHO) == 0;
                const std::string line = std::string(answered == 0 ? c.first : c.second) + "\n";
                (void)!::write(master, line.data(), line.size());
                ++answered;
            }
        }
        ::close(master);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << shown;
        EXPECT_EQ(answered, 2) << shown;
        EXPECT_TRUE(echoOff);
        EXPECT_EQ(shown.find(c.first), std::string::npos) << shown;
    }
    server.Start();
    ImapTestClient carol(server.Port());
    EXPECT_NE(carol.Run("LOGIN carol pw-carol").find(" OK "), std::string::npos);
    ImapTestClient dave(server.Port());
    EXPECT_EQ(dave.Run("LOGIN dave one").find(" OK "), std::string::npos);
}

}  // namespace
}  // namespace gw::test
