#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace gw::test {

class DovecotBackend;

// The real gwserver program with a fresh data directory, for tests of any component. It listens
// on 127.0.0.1 at free ports, announced on its standard output; its log goes to a file.
//
//   gw::test::GwServerProcess server;
//   server.AddUser("alice", "secret", "Alice Example", "example.com");
//   server.Start();                       // or Start(true) for a TLS port as well
//   connect to 127.0.0.1:server.Port() ...
//
// Failures to start or administer throw std::runtime_error with the server's own message.
//
// With FL_TEST_DOVECOT set (the "front" tests), the same calls run gwserver as a front before a
// Dovecot of its own: users go to both, mailboxes and ACL entries to Dovecot over IMAP, and
// Stop/Kill end the front only (the mail stays on Dovecot).
class GwServerProcess {
public:
    GwServerProcess();
    // Stops a running server (SIGTERM, then SIGKILL if it hangs) and removes the data directory.
    ~GwServerProcess();
    GwServerProcess(const GwServerProcess&) = delete;
    GwServerProcess& operator=(const GwServerProcess&) = delete;

    const std::filesystem::path& DataDir() const { return data_; }

    // Runs "gwserver <args...> --data <DataDir>" with `input` on standard input; returns the exit
    // status. Works whether or not the server is running.
    int Admin(std::vector<std::string> args, const std::string& input = "") const;
    // Adds a user (throws when gwserver refuses).
    void AddUser(const std::string& login, const std::string& password,
                 const std::string& full_name = "", const std::string& domain = "") const;
    // Creates a mailbox of `owner`, optionally with a folder class.
    void AddMailbox(const std::string& owner, const std::string& name,
                    const std::string& folder_class = "") const;

    // Starts the server and waits for its announced ports. With `tls`, a self-signed certificate
    // for 127.0.0.1 is made (CertFile) and a TLS port opened too. `extra` is appended to the
    // command line (limits, idle timeout).
    void Start(bool tls = false, const std::vector<std::string>& extra = {});
    // SIGTERM and wait; returns the exit status (-1 when not running).
    int Stop();
    // SIGKILL and wait.
    void Kill();
    bool Running() const { return pid_ > 0; }

    std::uint16_t Port() const { return port_; }
    std::uint16_t TlsPort() const { return tls_port_; }
    std::filesystem::path CertFile() const { return dir_ / "cert.pem"; }
    // What the server wrote to standard error so far.
    std::string Log() const;

private:
    fl::test::TempDir dir_;
    std::filesystem::path data_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::uint16_t tls_port_ = 0;
    std::unique_ptr<DovecotBackend> backend_;
    // The Dovecot side of Admin; nullopt for commands that concern only the front's store.
    std::optional<int> BackendAdmin(const std::vector<std::string>& args,
                                    const std::string& input) const;
};

// Runs a program (no shell, found on PATH) with `input` on standard input; when `output` is given,
// its standard output and standard error are captured there. Returns the exit status, or -1.
int RunProgram(const std::vector<std::string>& argv, const std::string& input = "",
               std::string* output = nullptr);

}  // namespace gw::test
