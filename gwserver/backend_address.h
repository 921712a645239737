#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace gw {

// Where the front finds the IMAP server that keeps the mail, and how it protects the link.
struct BackendAddress {
    enum class Security { Plain, StartTls, Tls };
    std::string host;
    std::uint16_t port = 143;
    Security security = Security::Plain;

    // "imap://HOST[:PORT]" (port 143) or "imaps://HOST[:PORT]" (port 993, TLS from the start);
    // `starttls` upgrades an imap:// link before logging in. An IPv6 host goes in brackets.
    static std::optional<BackendAddress> Parse(const std::string& url, bool starttls,
                                               std::string* error);

    std::string Describe() const;
    bool IsLoopback() const;
};

}  // namespace gw
