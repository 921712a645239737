#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

struct evp_pkey_st;

namespace fernlink {

// The public key that plug-in installers must be signed with (Ed25519). The plug-in runs no
// installer whose signature does not verify against it.
class TUpdateSigningKey {
public:
    // The key from PEM text (a SubjectPublicKeyInfo, "-----BEGIN PUBLIC KEY-----"); nothing when
    // the text holds no key or a key of another kind.
    static std::optional<TUpdateSigningKey> FromPem(std::string_view pem);

    // Whether `signature` (64 bytes) is this key's Ed25519 signature of exactly `data`.
    bool Verifies(std::span<const unsigned char> data,
                  std::span<const unsigned char> signature) const;

private:
    explicit TUpdateSigningKey(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}

    std::shared_ptr<evp_pkey_st> key_;
};

}  // namespace fernlink
