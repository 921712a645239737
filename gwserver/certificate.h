#pragma once

// `gwserver cert`: a self-signed certificate for tests and demos, and the fingerprint a client
// pins it by.

#include <string>
#include <vector>

namespace gw {

struct CertificateFiles {
    std::string certificate;  // PEM
    std::string key;          // PEM, mode 0600
    std::string fingerprint;  // SHA-256 as "AB:CD:..."
};

// Writes "gwserver.crt" and "gwserver.key" into `dir` for `names` (DNS names, or IP addresses
// when they parse as one), valid for `days`. False with *error when a file cannot be written.
bool MakeSelfSignedCertificate(const std::string& dir, const std::vector<std::string>& names,
                               int days, CertificateFiles* files, std::string* error);

// `gwserver cert --out DIR [--names a,b] [--days N]`; prints the files and the fingerprint.
int RunCertCommand(const std::vector<std::string>& args);

}  // namespace gw
