#pragma once

#include <string>
#include <string_view>

// Machine settings of the server connection, under HKEY_LOCAL_MACHINE
// "Software\Tarnwell\Corvane GroupWare Plugin". Read afresh on every call, so a change applies to
// the next connection.
namespace fernlink {

inline constexpr std::string_view kPluginRegistryKey =
    "Software\\Tarnwell\\Corvane GroupWare Plugin";

// REG_SZ "GreetingProofTag": the two characters that open the server's greeting proof; "GW" when
// missing, empty or not two characters long.
inline constexpr std::string_view kProofTagValue = "GreetingProofTag";
inline constexpr std::string_view kDefaultProofTag = "GW";
std::string ProofTag();

// REG_SZ "GreetingProofSuffix": the nine characters added to the challenge before hashing;
// "GroupWare" when missing, empty or not nine characters long.
inline constexpr std::string_view kProofSuffixValue = "GreetingProofSuffix";
inline constexpr std::string_view kDefaultProofSuffix = "GroupWare";
std::string ProofSuffix();

// REG_DWORD "AllowUnverifiedCertificates": not 0 lets a TLS connection go ahead with a server
// certificate that is not verified (self-signed, wrong name). Missing or 0: certificates are
// checked.
inline constexpr std::string_view kAllowUnverifiedValue = "AllowUnverifiedCertificates";
bool AllowUnverifiedCertificates();

// REG_SZ "UpdatePublicKey": the PEM Ed25519 public key ("-----BEGIN PUBLIC KEY-----") that plug-in
// installers from the server must be signed with. Missing or empty: no update is ever offered.
// There is deliberately no built-in key.
inline constexpr std::string_view kUpdatePublicKeyValue = "UpdatePublicKey";
std::string UpdatePublicKey();

}  // namespace fernlink
