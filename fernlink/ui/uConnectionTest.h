#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace fernlink {

// What a "Test connection" button learnt: whether the account connection opened, and else the
// IMAP library's error lines, oldest first.
struct TConnectionTestResult {
    bool Connected = false;
    std::vector<std::string> Errors;
};

// Opens an account connection (no folder, no SSL, no update check) with the values as typed and
// closes it again; the process-wide error list is cleared first. The transport settings kept
// beside the account (TLS, certificates, clear credentials) apply as for every connection. Blocks
// until the attempt ends.
TConnectionTestResult TestServerConnection(std::string_view host, std::uint16_t port,
                                           std::string_view login, std::string_view password);

// The "Failure" text: "Could not connect to the server:", `separator`, and the error lines
// joined by CR LF.
std::string ConnectionFailureText(const TConnectionTestResult& result, std::string_view separator);

// Shows the outcome in a message box owned by `owner`'s window: "Success" with "Successfully
// connected to the server." (information icon), or "Failure" with ConnectionFailureText (error
// icon).
void ShowConnectionTestResult(QWidget* owner, const TConnectionTestResult& result,
                              std::string_view separator);

}  // namespace fernlink
