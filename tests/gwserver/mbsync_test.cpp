// mbsync, a bulk IMAP synchroniser no one here wrote, pulls a mailbox from gwserver over TLS.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/gwserver/gwserver_process.h"
#include "tests/gwserver/imap_test_client.h"

namespace gw::test {
namespace {

std::set<std::string> MaildirFiles(const std::filesystem::path& box) {
    std::set<std::string> names;
    for (const char* sub : {"new", "cur"}) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(box / sub, ec))
            names.insert(e.path().filename().string());
    }
    return names;
}

TEST(Mbsync, PullsAThousandMessagesAndThenFindsNothingNew) {
    GwServerProcess server;
    server.AddUser("alice", "pw");
    server.Start(true);
    constexpr int kMessages = 1000;
    {
        ImapTestClient c(server.Port());
        c.Run("LOGIN alice pw");
        std::string batch;
        for (int i = 0; i < kMessages; ++i) {
            std::string body = "From: a@example.com\r\nSubject: message " + std::to_string(i) +
                               "\r\nMessage-ID: <" + std::to_string(i) + "@example.com>\r\n\r\n" +
                               std::string(200 + static_cast<std::size_t>(i % 50), 'b') + "\r\n";
            batch += "a" + std::to_string(i) + " APPEND INBOX " + (i % 2 ? "(\\Seen) " : "") + "{" +
                     std::to_string(body.size()) + "+}\r\n" + body + "\r\n";
        }
        c.Send(batch);
        int ok = 0;
        while (ok < kMessages) {
            std::string r = c.ReadResponse();
            ASSERT_FALSE(r.empty());
            if (r.find(" OK [APPENDUID") != std::string::npos) ++ok;
        }
    }
    const auto dir = server.DataDir().parent_path();
    const auto config = dir / "mbsyncrc";
    std::filesystem::create_directories(dir / "mail");
    std::ofstream(config) << "IMAPAccount gw\n"
                          << "Host 127.0.0.1\nPort " << server.TlsPort() << "\n"
                          << "User alice\nPass pw\nSSLType IMAPS\nSystemCertificates no\n"
                          << "CertificateFile " << server.CertFile().string() << "\n\n"
                          << "IMAPStore remote\nAccount gw\n\n"
                          << "MaildirStore local\nPath " << (dir / "mail").string() << "/\n"
                          << "Inbox " << (dir / "mail" / "INBOX").string() << "\n\n"
                          << "Channel pull\nFar :remote:\nNear :local:\nPatterns INBOX\n"
                          << "Create Near\nSync Pull\nSyncState *\n";
    std::string output;
    ASSERT_EQ(RunProgram({"mbsync", "-c", config.string(), "pull"}, "", &output), 0) << output;
    auto first = MaildirFiles(dir / "mail" / "INBOX");
    EXPECT_EQ(first.size(), static_cast<std::size_t>(kMessages)) << output;
    std::size_t seen = 0;
    for (const std::string& name : first)
        seen += name.find(",S") != std::string::npos;
    EXPECT_EQ(seen, static_cast<std::size_t>(kMessages / 2));

    ASSERT_EQ(RunProgram({"mbsync", "-V", "-c", config.string(), "pull"}, "", &output), 0)
        << output;
    EXPECT_EQ(MaildirFiles(dir / "mail" / "INBOX"), first);
    EXPECT_THAT(output, testing::HasSubstr("far side: 1000 messages"));
}

}  // namespace
}  // namespace gw::test
