#pragma once

// A scripted IMAP server on 127.0.0.1 for one connection, to test how the library behaves when a
// server hangs, hangs up or answers short. The script reads like a transcript:
//
//   "S: * OK ready"          send the line (CR LF added); "{tag}" is the client's last tag
//   "S! * OK rea"            send the bytes as they are (no CR LF)
//   "C: {tag} LOGIN ..."     expect this line from the client; "{tag}" matches any tag
//   "R: hello"               expect exactly these bytes (a literal's content)
//   "CLOSE"                  hang up
//   "HANG"                   say nothing more; wait until the client hangs up
//   "STARTTLS"               run the TLS handshake now (with it in the script, TLS does not
//                            start with the connection)
//   "STARTTLS?"              the same, for a client expected to abandon the handshake
//   "DRIP: * OK ..."         send the text a byte every quarter second
//
// A line that differs from the script is noted and ends the conversation.

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cclient::test {

struct TlsIdentity {
    std::string certificate_pem;
    std::string key_pem;
};

class FakeServer {
public:
    // Listens on `address` (127.0.0.1 unless a test's own network namespace has another).
    explicit FakeServer(std::vector<std::string> script, const TlsIdentity* tls = nullptr,
                        const std::string& address = "127.0.0.1");
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    uint16_t port() const { return port_; }
    // "127.0.0.1,port", as the library names the server in its messages.
    std::string peer() const { return address_ + "," + std::to_string(port_); }
    // "{127.0.0.1:port/imap<options>/user="alice"}folder"
    std::string Spec(const std::string& folder = "", const std::string& options = "") const;

    // Waits until the script has run (or failed) and returns the mismatches found.
    std::vector<std::string> Finish();

private:
    void Run();

    std::vector<std::string> script_;
    const TlsIdentity* tls_;
    std::string address_;
    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};  // written by the destructor to end a HANG
    uint16_t port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> failures_;
};

// A self-signed certificate for the given names: DNS names, or IP addresses when they parse as one.
TlsIdentity MakeSelfSignedIdentity(const std::vector<std::string>& names);

// The certificate's SHA-256 fingerprint as "AB:CD:...", the way `openssl x509 -fingerprint`
// prints it.
std::string Sha256Fingerprint(const TlsIdentity& identity);

}  // namespace cclient::test
