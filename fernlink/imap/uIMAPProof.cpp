#include "fernlink/imap/uIMAPProof.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <optional>
#include <stdexcept>

namespace fernlink {
namespace {

constexpr std::string_view kChallengeAlphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

int SextetValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Standard Base64 with padding; nothing for any other text.
std::optional<std::string> DecodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        unsigned v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=' && last && k >= 2) {
                ++padding;
                v <<= 6;
                continue;
            }
            const int sextet = SextetValue(c);
            if (sextet < 0 || padding > 0) return std::nullopt;
            v = (v << 6) | static_cast<unsigned>(sextet);
        }
        bytes += static_cast<char>((v >> 16) & 0xFF);
        if (padding < 2) bytes += static_cast<char>((v >> 8) & 0xFF);
        if (padding < 1) bytes += static_cast<char>(v & 0xFF);
    }
    return bytes;
}

}  // namespace

std::string MakeChallenge() {
    std::string challenge;
    while (challenge.size() < kChallengeLength) {
        unsigned char random[32];
        if (RAND_bytes(random, sizeof random) != 1)
            throw std::runtime_error("no random bytes for the greeting challenge");
        for (unsigned char r : random) {
            // 248 = 4 * 62: taking only bytes below it keeps every character equally likely.
            if (r < 248 && challenge.size() < kChallengeLength)
                challenge += kChallengeAlphabet[r % kChallengeAlphabet.size()];
        }
    }
    return challenge;
}

std::string ExpectedProof(std::string_view challenge, std::string_view tag,
                          std::string_view suffix) {
    const std::string text = std::string(challenge) + std::string(suffix);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");
    return std::string(tag) + std::string(reinterpret_cast<const char*>(digest), length);
}

bool ServerProofMatches(std::string_view answer, std::string_view challenge, std::string_view tag,
                        std::string_view suffix) {
    const std::optional<std::string> decoded = DecodeBase64(answer);
    const std::string expected = ExpectedProof(challenge, tag, suffix);
    return decoded && decoded->size() == expected.size() &&
           CRYPTO_memcmp(decoded->data(), expected.data(), expected.size()) == 0;
}

}  // namespace fernlink
