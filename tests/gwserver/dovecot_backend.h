#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gw::test {

// A Dovecot behind gwserver's front mode, started by scripts/test-dovecot.sh (found through the
// environment variable FL_TEST_DOVECOT, which ctest sets for the "front" tests). It is
// administered over IMAP as "<owner>*<master>", the master password made for this run.
class DovecotBackend {
public:
    // The script from FL_TEST_DOVECOT; empty when the tests run against gwserver alone.
    static std::string Script();

    explicit DovecotBackend(std::filesystem::path dir);
    ~DovecotBackend();  // stops Dovecot and removes its mail
    DovecotBackend(const DovecotBackend&) = delete;
    DovecotBackend& operator=(const DovecotBackend&) = delete;

    // Adds a user or changes a password (Dovecot rereads its passwd-file on its own).
    void SetUser(const std::string& login, const std::string& password) const;
    // Starts Dovecot when it is not running yet; its port.
    std::uint16_t Ensure();
    std::uint16_t Port() const { return port_; }

    // Runs IMAP commands (without tags) as `owner` through the master user; throws
    // std::runtime_error naming the first one the server refuses.
    void AsOwner(const std::string& owner, const std::vector<std::string>& commands);
    std::string Log() const;

private:
    std::filesystem::path dir_;
    std::string master_password_;
    std::uint16_t port_ = 0;
};

// An IMAP quoted string.
std::string ImapQuote(const std::string& text);

}  // namespace gw::test
