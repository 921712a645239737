#include "gwserver/password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "gwserver/base64.h"

namespace gw {
namespace {

std::string Derive(std::string_view password, const std::string& salt, int iterations) {
    std::string key(32, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(key.size()),
                          reinterpret_cast<unsigned char*>(key.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return key;
}

}  // namespace

std::string HashPassword(std::string_view password, int iterations) {
    std::string salt(16, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), 16) != 1)
        throw std::runtime_error("no random bytes");
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + Base64Encode(salt) + "$" +
           Base64Encode(Derive(password, salt, iterations));
}

bool VerifyPassword(std::string_view password, std::string_view stored) {
    constexpr std::string_view kPrefix = "pbkdf2-sha256$";
    if (stored.substr(0, kPrefix.size()) != kPrefix) return false;
    stored.remove_prefix(kPrefix.size());
    std::size_t a = stored.find('$');
    std::size_t b = a == std::string_view::npos ? a : stored.find('$', a + 1);
    if (b == std::string_view::npos) return false;
    int iterations = 0;
    for (char c : stored.substr(0, a)) {
        if (c < '0' || c > '9' || iterations > 10000000) return false;
        iterations = iterations * 10 + (c - '0');
    }
    auto salt = Base64Decode(stored.substr(a + 1, b - a - 1));
    auto hash = Base64Decode(stored.substr(b + 1));
    if (iterations < 1 || !salt || !hash || hash->size() != 32) return false;
    std::string key = Derive(password, *salt, iterations);
    return CRYPTO_memcmp(key.data(), hash->data(), key.size()) == 0;
}

}  // namespace gw
