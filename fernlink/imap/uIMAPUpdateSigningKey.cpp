#include "fernlink/imap/uIMAPUpdateSigningKey.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <climits>

namespace fernlink {
namespace {

constexpr std::size_t kSignatureSize = 64;

struct TBioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct TMdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

}  // namespace

std::optional<TUpdateSigningKey> TUpdateSigningKey::FromPem(std::string_view pem) {
    if (pem.empty() || pem.size() > INT_MAX) return std::nullopt;
    std::unique_ptr<BIO, TBioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) return std::nullopt;
    EVP_PKEY* raw = PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
    if (raw == nullptr) return std::nullopt;
    std::shared_ptr<evp_pkey_st> key(raw, EVP_PKEY_free);
    // Only Ed25519: a key of another kind would make "verifies" mean something else.
    if (EVP_PKEY_get_base_id(raw) != EVP_PKEY_ED25519) return std::nullopt;
    return TUpdateSigningKey(std::move(key));
}

bool TUpdateSigningKey::Verifies(std::span<const unsigned char> data,
                                 std::span<const unsigned char> signature) const {
    if (!key_ || signature.size() != kSignatureSize) return false;
    std::unique_ptr<EVP_MD_CTX, TMdCtxFree> ctx(EVP_MD_CTX_new());
    // Ed25519 signs the message itself: no digest is named, and the whole message goes in at once.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), data.data(),
                            data.size()) == 1;
}

}  // namespace fernlink
