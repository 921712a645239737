// The update signing key and the installer file: what verifies, what is refused, and what lands
// on disk.

#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fernlink/imap/uIMAPInstallerFile.h"
#include "fernlink/imap/uIMAPUpdateSigningKey.h"
#include "platform/win/known_folders.h"
#include "tests/fernlink/imap/session_fixture.h"

namespace fernlink {
namespace {

using Bytes = std::vector<unsigned char>;

struct TKeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using TKey = std::unique_ptr<EVP_PKEY, TKeyFree>;

TKey NewKey(const char* type) {
    return TKey(EVP_PKEY_Q_keygen(nullptr, nullptr, type, "P-256"));
}

TKey NewEd25519() {
    return TKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
}

std::string PublicPem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
}

std::string PrivatePem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
}

Bytes Sign(EVP_PKEY* key, const Bytes& data) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    Bytes signature(64);
    std::size_t length = signature.size();
    EXPECT_EQ(EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key), 1);
    EXPECT_EQ(EVP_DigestSign(ctx, signature.data(), &length, data.data(), data.size()), 1);
    EVP_MD_CTX_free(ctx);
    signature.resize(length);
    return signature;
}

Bytes Of(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

TEST(UpdateSigningKey, OnlyAnEd25519PublicKeyIsTaken) {
    const TKey ed25519 = NewEd25519();
    const TKey ec = NewKey("EC");
    ASSERT_TRUE(ed25519 && ec);
    struct Case {
        const char* name;
        std::string pem;
        bool taken;
    };
    const Case cases[] = {
        {"Ed25519 public key", PublicPem(ed25519.get()), true},
        {"EC public key", PublicPem(ec.get()), false},
        {"Ed25519 private key", PrivatePem(ed25519.get()), false},
        {"not PEM", "MCowBQYDK2VwAyEA", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TUpdateSigningKey::FromPem(c.pem).has_value(), c.taken);
    }
}

TEST(UpdateSigningKey, OnlyTheExactBytesWithTheirSignatureVerify) {
    const TKey key = NewEd25519();
    const TKey other = NewEd25519();
    const auto signingKey = TUpdateSigningKey::FromPem(PublicPem(key.get()));
    ASSERT_TRUE(signingKey);
    const Bytes installer = Of("MZ installer bytes");
    const Bytes signature = Sign(key.get(), installer);
    Bytes flipped = signature;
    flipped[10] ^= 0x01;
    Bytes longer = installer;
    longer.push_back(0);
    struct Case {
        const char* name;
        Bytes data;
        Bytes signature;
        bool verifies;
    };
    const Case cases[] = {
        {"signed bytes", installer, signature, true},
        {"one byte more", longer, signature, false},
        {"cut short", Bytes(installer.begin(), installer.end() - 1), signature, false},
        {"a flipped bit in the signature", installer, flipped, false},
        {"signed by another key", installer, Sign(other.get(), installer), false},
        {"signature one byte short", installer, Bytes(signature.begin(), signature.end() - 1),
         false},
        {"no signature", installer, {}, false},
        {"empty installer, signed", {}, Sign(key.get(), {}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(signingKey->Verifies(c.data, c.signature), c.verifies);
    }
}

TEST(InstallerFile, EachDownloadGetsAFreshPrivateFileWithExactlyItsBytes) {
    test::DesktopRoot root;
    const Bytes first = Of("#!/bin/sh\nexit 0\n");
    const Bytes second = Of(std::string("\0binary\xff", 8));
    const std::filesystem::path a = WriteInstallerFile(first);
    const std::filesystem::path b = WriteInstallerFile(second);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    for (const auto& [path, bytes] : {std::pair{a, first}, std::pair{b, second}}) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(path.parent_path(), win::GetKnownFolder(win::KnownFolder::Temp));
        EXPECT_TRUE(path.filename().string().starts_with(kInstallerFilePrefix));
        EXPECT_EQ(path.extension(), kInstallerFileSuffix);
        std::ifstream in(path, std::ios::binary);
        const Bytes read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(read, bytes);
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

TEST(InstallerFile, WithoutATemporaryDirectoryNothingIsWritten) {
    test::DesktopRoot root;
    // A file where the temporary directory should be: the folder cannot be had.
    std::ofstream(root.path() / "temp") << "in the way";
    EXPECT_EQ(WriteInstallerFile(Of("bytes")), std::filesystem::path());
}

}  // namespace
}  // namespace fernlink
