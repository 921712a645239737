// gwserver driven by Python's imaplib, a client no one here wrote.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/gwserver/gwserver_process.h"

namespace gw::test {
namespace {

class ImaplibCrossCheck : public ::testing::TestWithParam<const char*> {};

TEST_P(ImaplibCrossCheck, Scenario) {
    GwServerProcess server;
    server.AddUser("alice", "alice-pw", "Alice Example", "example.com");
    server.AddUser("bob", "bob-pw", "Bob Builder", "example.com");
    server.AddUser("carol", "carol-pw", "Carol", "other.org");
    const auto dir = server.DataDir().parent_path();
    const auto installer = dir / "installer.bin";
    {
        std::ofstream out(installer, std::ios::binary);
        for (int i = 0; i < 70000; ++i)
            out.put(static_cast<char>(i * 7));
    }
    ASSERT_EQ(server.Admin({"keygen", "--private", (dir / "priv.pem").string(), "--public",
                            (dir / "pub.pem").string()}),
              0);
    ASSERT_EQ(server.Admin({"sign", "--key", (dir / "priv.pem").string(), "--out",
                            (dir / "installer.sig").string(), installer.string()}),
              0);
    ASSERT_EQ(server.Admin({"set-installer", installer.string(), (dir / "installer.sig").string()}),
              0);
    ASSERT_EQ(server.Admin({"set-version", "1.0.8"}), 0);
    server.Start(true);

    std::string output;
    int rc =
        RunProgram({"env", "GW_PORT=" + std::to_string(server.Port()),
                    "GW_TLS_PORT=" + std::to_string(server.TlsPort()),
                    "GW_CERT=" + server.CertFile().string(), "GW_INSTALLER=" + installer.string(),
                    "GW_PUBKEY=" + (dir / "pub.pem").string(), "GW_VERSION=1.0.8", "python3",
                    GW_TEST_SOURCE_DIR "/imaplib_crosscheck.py", "-v", GetParam()},
                   "", &output);
    EXPECT_EQ(rc, 0) << output << "\nserver log:\n" << server.Log();
    EXPECT_EQ(server.Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Python, ImaplibCrossCheck,
                         ::testing::Values("Basics", "Hierarchy", "Messages", "Rights",
                                           "GroupWare"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace gw::test
