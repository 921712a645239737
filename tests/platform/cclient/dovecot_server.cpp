/*
 * Sets up and runs a private Dovecot IMAP server for tests. The constructor writes a
 * configuration, a password file and a mail home into the temporary directory dir_, and binds a
 * loopback socket on a free port. It then forks and execs Dovecot in the foreground, handing that
 * socket over through the LISTEN_FDS/LISTEN_PID convention. The destructor sends SIGTERM and reaps
 * the child, and Log reads back the log file named in the configuration.
 */
#include "tests/platform/cclient/dovecot_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/platform/cclient/fake_server.h"

namespace cclient::test {
namespace {

constexpr const char* kDovecot = "/usr/sbin/dovecot";

std::string Config(const std::filesystem::path& dir, uint16_t port, bool tls) {
    const std::string d = dir.string();
    std::ostringstream c;
    c << "base_dir = " << d << "/run\n"
      << "state_dir = " << d << "/state\n"
      << "log_path = " << d << "/dovecot.log\n"
      << "protocols = imap\n"
      << "listen = 127.0.0.1\n"
      << (tls ? "ssl = yes\nssl_cert = <" + d + "/cert.pem\nssl_key = <" + d + "/key.pem\n"
              : std::string("ssl = no\n"))
      // Dovecot will not run its login and internal processes as root.
      << "default_login_user = dovenull\n"
      << "default_internal_user = dovecot\n"
      << (tls ? "disable_plaintext_auth = yes\n" : "disable_plaintext_auth = no\n")
      << "auth_mechanisms = plain\n"
      << "passdb {\n  driver = passwd-file\n  args = " << d << "/passwd\n}\n"
      << "userdb {\n  driver = static\n  args = uid=dovecot gid=dovecot home=" << d
      << "/home/%u\n}\n"
      << "first_valid_uid = 1\n"
      << "mail_location = maildir:~/Maildir:LAYOUT=fs\n"
      << "namespace inbox {\n  inbox = yes\n  separator = /\n}\n"
      << "mail_plugins = acl\n"
      << "protocol imap {\n  mail_plugins = $mail_plugins imap_acl\n}\n"
      << "plugin {\n  acl = vfile\n  acl_anyone = allow\n}\n"
      << "auth_failure_delay = 0\n"
      << "service imap-login {\n  chroot =\n  inet_listener imap {\n    address = 127.0.0.1\n"
      << "    port = " << port << "\n  }\n  inet_listener imaps {\n    port = 0\n  }\n}\n"
      << "service anvil {\n  chroot =\n}\n";
    return c.str();
}

}  // namespace

// Runs the checks in order and returns the first reason that fails, so an empty string means all
// of them passed.
std::string DovecotServer::Unavailable() {
    if (::access(kDovecot, X_OK) != 0) return "dovecot is not installed";
    if (::geteuid() != 0) return "Dovecot's test instance needs root to use its own users";
    if (::getpwnam("dovecot") == nullptr || ::getpwnam("dovenull") == nullptr) {
        return "the dovecot and dovenull users are missing";
    }
    return {};
}

// Every file is written before the fork because Dovecot reads its configuration once, at startup.
DovecotServer::DovecotServer(bool tls) {
    namespace fs = std::filesystem;
    const passwd* mail_user = ::getpwnam("dovecot");
    if (mail_user == nullptr) throw std::runtime_error("no dovecot user");
    // Dovecot's unprivileged processes must reach the directory.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    fs::create_directories(dir_ / "home");
    if (::chown((dir_ / "home").c_str(), mail_user->pw_uid, mail_user->pw_gid) != 0) {
        throw std::runtime_error("cannot hand the mail directory to dovecot");
    }
    // passwd-file entries with {PLAIN} passwords, matching the users that the header documents.
    std::ofstream(dir_ / "passwd") << "alice:{PLAIN}secret::::::\nbob:{PLAIN}secret2::::::\n";

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port is left at 0 so bind picks a free one. getsockname then reads back which port that
    // was. Because the socket is already listening before Dovecot starts, clients that connect
    // early wait in the backlog of 64.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 64) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        throw std::runtime_error("cannot bind a port for dovecot");
    }
    port_ = ntohs(addr.sin_port);
    const std::string config = (dir_ / "dovecot.conf").string();
    if (tls) {
        const TlsIdentity identity = MakeSelfSignedIdentity({"127.0.0.1", "localhost"});
        std::ofstream(dir_ / "cert.pem") << identity.certificate_pem;
        std::ofstream(dir_ / "key.pem") << identity.key_pem;
        // fingerprint_ stays empty without tls.
        fingerprint_ = Sha256Fingerprint(identity);
    }
    std::ofstream(config) << Config(dir_.path(), port_, tls);

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // Child branch: dup2 clears close-on-exec on descriptor 3. If the socket already is 3, fcntl
    // clears it instead. LISTEN_PID must equal this process's pid, and execl keeps that pid. If
    // exec fails, _exit(127) ends the child without running the parent's destructors.
    if (pid_ == 0) {
        // The listening socket becomes descriptor 3, as socket activation hands it over.
        if (fd != 3) {
            ::dup2(fd, 3);
        } else {
            ::fcntl(3, F_SETFD, 0);
        }
        ::setenv("LISTEN_FDS", "1", 1);
        ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
        ::unsetenv("NOTIFY_SOCKET");
        ::execl(kDovecot, "dovecot", "-F", "-c", config.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fd);
}

// pid_ is positive only after a successful fork. waitpid reaps the child, so Dovecot has exited
// before the members, dir_ among them, are destroyed.
DovecotServer::~DovecotServer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::string DovecotServer::Spec(const std::string& folder, const std::string& user) const {
    return "{127.0.0.1:" + std::to_string(port_) + "/imap/user=\"" + user + "\"}" + folder;
}

// Returns whatever the log holds when it is called.
std::string DovecotServer::Log() const {
    std::ifstream in(dir_ / "dovecot.log");
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace cclient::test
