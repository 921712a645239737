#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Transport settings of one account, beside the account's own properties: under HKEY_CURRENT_USER
// "Software\Tarnwell\Corvane GroupWare Plugin\Accounts\<login>@<host>:<port>". Read afresh on every
// connection. A missing key means the safe defaults: TLS when the server offers it, certificates
// checked against the system store and the host name, and no password in clear except to a
// loopback address.
namespace fernlink {

inline constexpr std::string_view kAccountsRegistryKey =
    "Software\\Tarnwell\\Corvane GroupWare Plugin\\Accounts";

inline constexpr std::string_view kImplicitTLSValue = "ImplicitTLS";                   // REG_DWORD
inline constexpr std::string_view kCertificateFileValue = "CertificateFile";           // REG_SZ
inline constexpr std::string_view kCertificateFingerprintValue = "VerifyFingerprint";  // REG_SZ
inline constexpr std::string_view kAllowClearCredentialsValue = "AllowClearCredentials";  // DWORD
inline constexpr std::string_view kAllowUnverifiedAccountValue = "AllowUnverifiedCertificates";

// Machine-wide, under HKEY_LOCAL_MACHINE "Software\Tarnwell\Corvane GroupWare Plugin": REG_DWORD
// "CommandTimeout", the seconds one IMAP command may take; missing or 0 for the library's 300.
inline constexpr std::string_view kCommandTimeoutValue = "CommandTimeout";
// REG_DWORD "MaxMessageSize", the bytes of the largest message fetched; a larger one is skipped
// with an error naming it. Missing or 0 for the library's 64 MiB.
inline constexpr std::string_view kMaxMessageSizeValue = "MaxMessageSize";

struct TAccountSecurity {
    bool ImplicitTLS = false;            // TLS from the first byte ("/ssl"), as on port 993
    std::string CertificateFile;         // PEM certificates trusted besides the system store
    std::string Fingerprint;             // SHA-256 of the one certificate trusted instead
    bool AllowClearCredentials = false;  // the password may cross the network without TLS
    bool AllowUnverified = false;        // "/novalidate-cert"
    long CommandTimeout = 0;             // seconds; 0 for the library's default
    long MaxMessageSize = 0;             // bytes; 0 for the library's default
};

// The key of an account: "<login>@<host>:<port>"; empty when the login or host holds a backslash
// (which would name another key), so such an account gets the defaults.
std::string AccountSecurityKey(std::string_view host, std::uint16_t port, std::string_view login);

TAccountSecurity ReadAccountSecurity(std::string_view host, std::uint16_t port,
                                     std::string_view login);

}  // namespace fernlink
