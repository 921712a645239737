#include "fernlink/imap/uIMAPProof.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <optional>
#include <stdexcept>

#include "fernlink/imap/uObjectsBase64.h"

namespace fernlink {
namespace {

constexpr std::string_view kChallengeAlphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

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
