#include "gwserver/proof.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "gwserver/base64.h"

namespace gw {

std::string GreetingProof(std::string_view challenge, std::string_view tag,
                          std::string_view suffix) {
    std::string text = std::string(challenge) + std::string(suffix);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &len, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 failed");
    return Base64Encode(std::string(tag) + std::string(reinterpret_cast<char*>(digest), len));
}

}  // namespace gw
