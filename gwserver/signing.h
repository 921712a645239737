#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gw {

// An Ed25519 key pair in PEM: PKCS#8 private key and SubjectPublicKeyInfo public key.
struct KeyPair {
    std::string private_pem;
    std::string public_pem;
};

KeyPair GenerateKeyPair();

// The 64-byte signature of `data`; nullopt when the key is not an Ed25519 private key.
std::optional<std::string> SignEd25519(std::string_view private_pem, std::string_view data);

// Whether `signature` is a valid Ed25519 signature of `data` for the PEM public key.
bool VerifyEd25519(std::string_view public_pem, std::string_view data, std::string_view signature);

}  // namespace gw
