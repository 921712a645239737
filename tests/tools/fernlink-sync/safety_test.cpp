// What keeps fernlink-sync from doing harm: the guard against a folder emptied on one side, the
// lock on a desktop root, and setup's login before it writes anything.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include "fernlink/store/uUtilsStoreAccount.h"
#include "tests/tools/fernlink-sync/sync_cli_fixture.h"

namespace fernlink::test {
namespace {

using FernlinkSyncSafety = SyncCliTest;

// Subjects per folder for the guard's cases.
const Strings kThree = {"One", "Three", "Two"};

// A folder emptied on one side stops with a message and changes nothing, on either side, until
// --force-delete lets the deletion through. A folder that keeps one item is an ordinary run.
TEST_F(FernlinkSyncSafety, AFolderEmptiedOnOneSideIsNotCopiedOverTheOther) {
    struct Case {
        const char* folder;
        const char* kind;
        const char* emptied;  // "server", "outlook", or "all but one" (on the server)
        const char* message;  // expected in standard error; null: an ordinary run
        Strings after;        // on both sides after the run that is let through
    };
    const Case cases[] = {
        {"Contacts", "contact", "server", "the folder is empty on the server", {}},
        {"Tasks", "task", "outlook", "the folder is empty in Outlook", {}},
        {"Notes", "note", "all but one", nullptr, {"Three"}},
    };
    SetUpMailbox("alice", true);
    for (const auto& c : cases)
        CreateItems("alice", c.folder, c.kind, kThree);
    ASSERT_EQ(Sync("alice").Status, 0);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string emptied = c.emptied;
        if (emptied == "outlook") {
            WithHost("alice", [&](outlook::Host& host) {
                for (const auto& subject : kThree)
                    ASSERT_TRUE(host.DeleteItem(PathOf("alice", c.folder), subject).ok());
            });
        } else {
            DeleteOnServer("alice", c.folder, emptied == "server" ? kThree : Strings{"One", "Two"});
        }
        const Strings localBefore = Subjects("alice", c.folder);
        const Strings serverBefore = ServerSubjects("alice", c.folder);
        const std::vector<std::string> folder = {"--folder", PathOf("alice", c.folder)};

        const SyncResult guarded = Sync("alice", folder);
        if (c.message) {
            EXPECT_EQ(guarded.Status, 1);
            EXPECT_NE(guarded.Errors.find(c.message), std::string::npos) << guarded.Errors;
            EXPECT_NE(guarded.Errors.find("--force-delete"), std::string::npos) << guarded.Errors;
            EXPECT_EQ(Subjects("alice", c.folder), localBefore);
            EXPECT_EQ(ServerSubjects("alice", c.folder), serverBefore);
            std::vector<std::string> forced = folder;
            forced.push_back("--force-delete");
            const SyncResult through = Sync("alice", forced);
            EXPECT_EQ(through.Status, 0) << through.Errors;
        } else {
            EXPECT_EQ(guarded.Status, 0) << guarded.Errors;
        }
        EXPECT_EQ(Subjects("alice", c.folder), c.after);
        EXPECT_EQ(ServerSubjects("alice", c.folder), c.after);
    }
}

// The lock of a desktop root, held here as another fernlink-sync would hold it.
class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& root)
        : fd_(::open((root / "fernlink-sync.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldLock() { Release(); }
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// A second run on a root says "folder busy" and exits 4 without touching anything, or with
// --wait waits for the first one and then runs.
TEST_F(FernlinkSyncSafety, ASecondRunOnOneRootSaysBusyOrWaits) {
    SetUpMailbox("alice", true);
    CreateItems("alice", "Contacts", "contact", {"Ann"});
    HeldLock lock(Root("alice"));

    const SyncResult busy = Sync("alice");
    EXPECT_EQ(busy.Status, 4);
    EXPECT_NE(busy.Errors.find("folder busy"), std::string::npos) << busy.Errors;
    EXPECT_NE(busy.Errors.find("--wait"), std::string::npos) << busy.Errors;
    EXPECT_EQ(busy.Output, "");
    const SyncResult given = Sync("alice", {"--wait", "0"});
    EXPECT_EQ(given.Status, 4);

    SyncProcess waiting({"--root", Root("alice").string(), "--password-stdin", "--wait", "600"},
                        std::string(kAlicePassword) + "\n", {}, dir_.path());
    const auto first = waiting.ReadLine();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->rfind("Waiting for another fernlink-sync run", 0), 0u) << *first;
    lock.Release();
    EXPECT_EQ(waiting.Wait(), 0) << waiting.Errors();
    EXPECT_EQ(ServerSubjects("alice", "Contacts"), Strings{"Ann"});
}

// A port on 127.0.0.1 that refuses connections: bound, never listening.
class ClosedPort {
public:
    ClosedPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0)
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~ClosedPort() { ::close(fd_); }
    std::uint16_t Port() const { return port_; }

private:
    int fd_;
    std::uint16_t port_ = 0;
};

bool HasStoreFiles(const std::filesystem::path& root) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ignored))
        if (entry.path().extension() == ".pst") return true;
    return false;
}

// Setup logs in before it writes anything: a refused login or a closed port leaves no store
// behind; --no-check skips the login.
TEST_F(FernlinkSyncSafety, SetupLogsInBeforeItWritesAnything) {
    ClosedPort closed;
    struct Case {
        const char* name;
        std::uint16_t port;
        const char* password;
        bool check;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"wrong password", server_.Port(), "wrong", true, 1, "Authentication failed"},
        {"closed port", closed.Port(), kAlicePassword, true, 3, "Can't connect to"},
        {"no check", closed.Port(), kAlicePassword, false, 0, nullptr},
        {"good", server_.Port(), kAlicePassword, true, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path root = dir_.path() / c.name;
        std::vector<std::string> args = {
            "setup",   "--root",    root.string(),     "--new-store",
            "--host",  "127.0.0.1", "--port",          std::to_string(c.port),
            "--login", "alice",     "--password-stdin"};
        if (!c.check) args.push_back("--no-check");
        const SyncResult setup = Run(args, std::string(c.password) + "\n");
        EXPECT_EQ(setup.Status, c.status) << setup.Errors;
        if (c.message) {
            EXPECT_NE(setup.Errors.find(c.message), std::string::npos) << setup.Errors;
            EXPECT_NE(setup.Errors.find("nothing was set up"), std::string::npos) << setup.Errors;
            EXPECT_FALSE(HasStoreFiles(root));
        } else {
            EXPECT_EQ(setup.Output, StoreOf("alice") + "\n");
            EXPECT_TRUE(HasStoreFiles(root));
        }
    }
}

// With --tls the certificate is checked: gwserver's self-signed one is refused until the account
// trusts it through --ca-file or --fingerprint; the store keeps the SSL setting.
TEST(FernlinkSyncSetupTls, AnUntrustedCertificateIsReportedAtOnce) {
    gw::test::GwServerProcess server;
    server.AddUser("alice", kAlicePassword);
    server.Start(true);
    fl::test::TempDir dir;
    // The SHA-256 fingerprint of the certificate, from the PEM file.
    std::string fingerprint;
    {
        const std::string command = "openssl x509 -noout -fingerprint -sha256 -in '" +
                                    server.CertFile().string() + "' | sed 's/.*=//'";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[256] = {};
        if (std::fgets(line, sizeof line, pipe)) fingerprint = line;
        ::pclose(pipe);
        while (!fingerprint.empty() && fingerprint.back() == '\n')
            fingerprint.pop_back();
        ASSERT_FALSE(fingerprint.empty());
    }
    struct Case {
        const char* name;
        std::vector<std::string> trust;
        int status;
    };
    const Case cases[] = {
        {"untrusted", {}, 1},
        {"ca file", {"--ca-file", server.CertFile().string()}, 0},
        {"fingerprint", {"--fingerprint", fingerprint}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path root = dir.path() / c.name;
        std::vector<std::string> args = {"setup",
                                         "--root",
                                         root.string(),
                                         "--new-store",
                                         "--host",
                                         "127.0.0.1",
                                         "--tls",
                                         "--login",
                                         "alice",
                                         "--port",
                                         std::to_string(server.TlsPort()),
                                         "--remember-password",
                                         "--password-stdin"};
        args.insert(args.end(), c.trust.begin(), c.trust.end());
        SyncProcess process(args, std::string(kAlicePassword) + "\n", {}, dir.path());
        EXPECT_EQ(process.Wait(), c.status) << process.Errors();
        if (c.status != 0) {
            EXPECT_NE(process.Errors().find("not accepted"), std::string::npos) << process.Errors();
            EXPECT_FALSE(HasStoreFiles(root));
            continue;
        }
        // The run reads the trust from the account and synchronises over TLS.
        SyncProcess run({"--root", root.string()}, "", {}, dir.path());
        EXPECT_EQ(run.Wait(), 0) << run.Errors();
    }
}

}  // namespace
}  // namespace fernlink::test
