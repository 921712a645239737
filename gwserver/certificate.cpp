#include "gwserver/certificate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "gwserver/options.h"

namespace gw {
namespace {

struct KeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct CertFree {
    void operator()(X509* p) const { X509_free(p); }
};
struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};

bool IsIp(const std::string& name) {
    unsigned char buf[16];
    return inet_pton(AF_INET, name.c_str(), buf) == 1 ||
           inet_pton(AF_INET6, name.c_str(), buf) == 1;
}

std::string Pem(int (*write)(BIO*, const void*), const void* object) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get(), object) != 1) return {};
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// Creates `path` afresh with `mode` (never through an existing file or link) and writes `text`.
bool WriteNew(const std::filesystem::path& path, const std::string& text, mode_t mode,
              std::string* error) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        *error = "cannot create " + path.string();
        return false;
    }
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!ok) *error = "cannot write " + path.string();
    return ok;
}

}  // namespace

bool MakeSelfSignedCertificate(const std::string& dir, const std::vector<std::string>& names,
                               int days, CertificateFiles* files, std::string* error) {
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
    std::unique_ptr<X509, CertFree> cert(X509_new());
    if (!key || !cert || names.empty()) {
        *error = "cannot make a key";
        return false;
    }
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    std::FILE* random = std::fopen("/dev/urandom", "rb");
    const bool have_serial =
        random != nullptr && std::fread(serial, 1, sizeof serial, random) == sizeof serial;
    if (random != nullptr) std::fclose(random);
    if (!have_serial) {
        *error = "no random serial number";
        return false;
    }
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(days) * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(names.front().c_str()), -1,
                               -1, 0);
    X509_set_issuer_name(cert.get(), subject);
    std::string san;
    for (const std::string& name : names) {
        if (!san.empty()) san += ",";
        san += (IsIp(name) ? "IP:" : "DNS:") + name;
    }
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert.get(), cert.get(), nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, san.c_str());
    if (ext == nullptr) {
        *error = "invalid name in " + san;
        return false;
    }
    X509_add_ext(cert.get(), ext, -1);
    X509_EXTENSION_free(ext);
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) {
        *error = "cannot sign the certificate";
        return false;
    }

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    X509_digest(cert.get(), EVP_sha256(), digest, &size);
    files->fingerprint.clear();
    for (unsigned int i = 0; i < size; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : ":%02X", digest[i]);
        files->fingerprint += hex;
    }
    const std::filesystem::path base(dir);
    files->certificate = (base / "gwserver.crt").string();
    files->key = (base / "gwserver.key").string();
    const std::string cert_pem = Pem(
        [](BIO* b, const void* o) {
            return PEM_write_bio_X509(b, static_cast<X509*>(const_cast<void*>(o)));
        },
        cert.get());
    const std::string key_pem = Pem(
        [](BIO* b, const void* o) {
            return PEM_write_bio_PrivateKey(b, static_cast<EVP_PKEY*>(const_cast<void*>(o)),
                                            nullptr, nullptr, 0, nullptr, nullptr);
        },
        key.get());
    return WriteNew(files->key, key_pem, 0600, error) &&
           WriteNew(files->certificate, cert_pem, 0644, error);
}

int RunCertCommand(const std::vector<std::string>& args) {
    std::string error;
    auto o = Options::Parse(args, {"out", "names", "days"}, &error);
    if (!o || !o->Get("out") || !o->positional.empty()) {
        if (!error.empty()) std::cerr << "gwserver: " << error << "\n";
        std::cerr << "usage: gwserver cert --out DIR [--names NAME,...] [--days N]\n";
        return 2;
    }
    std::vector<std::string> names;
    const std::string list = o->Get("names").value_or("localhost,127.0.0.1");
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        if (comma > at) names.push_back(list.substr(at, comma - at));
        at = comma + 1;
    }
    const std::string days_text = o->Get("days").value_or("365");
    if (names.empty() || days_text.empty() || days_text.size() > 5 ||
        days_text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(days_text) < 1) {
        std::cerr << "gwserver: --names needs a name and --days a number of days\n";
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(*o->Get("out"), ec);
    CertificateFiles files;
    if (!MakeSelfSignedCertificate(*o->Get("out"), names, std::stoi(days_text), &files, &error)) {
        std::cerr << "gwserver: " << error << "\n";
        return 1;
    }
    std::cout << "certificate " << files.certificate << "\nkey " << files.key
              << "\nsha256 fingerprint " << files.fingerprint << "\n";
    return 0;
}

}  // namespace gw
