/*
 * Prepares and tests an account before setup writes it. TTransportSettings keeps the
 * certificate-file and fingerprint options as string values under the account's key in
 * HKEY_CURRENT_USER, remembering each old value so Revert can restore or delete it. CheckAccount
 * then connects and logs in. The settings must be applied before CheckAccount, since the
 * connection reads them from that key.
 */
#include "tools/fernlink-sync/setup_check.h"

#include "fernlink/imap/uIMAPAccountSecurity.h"
#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/imap/uIMAPMailboxes.h"
#include "platform/win/registry.h"

namespace fernlink::synccli {

TTransportSettings::TTransportSettings(const TSetupArguments& args)
    : key_(AccountSecurityKey(args.Host, static_cast<std::uint16_t>(args.Port), args.Login)) {
    // Only options actually given become values; with neither, Apply and Revert do nothing.
    if (!args.CertificateFile.empty())
        values_.push_back({std::string(kCertificateFileValue), args.CertificateFile, {}});
    if (!args.Fingerprint.empty())
        values_.push_back({std::string(kCertificateFingerprintValue), args.Fingerprint, {}});
}

bool TTransportSettings::Apply(std::string& error) {
    if (values_.empty()) return true;
    // An empty key from AccountSecurityKey is reported as a backslash in the host or login.
    if (key_.empty()) {
        error = "the host or login holds a backslash, so the account cannot keep TLS settings";
        return false;
    }
    auto key = win::RegKey::Create(win::HKEY_CURRENT_USER, key_, win::KEY_ALL_ACCESS);
    if (!key) {
        error = "the TLS settings of the account cannot be written";
        return false;
    }
    for (auto& value : values_) {
        // The old value is read before it is overwritten, so Revert can put it back. A value that
        // did not exist keeps Before empty.
        if (auto before = key.value().QueryString(value.Name)) value.Before = before.value();
        if (key.value().SetString(value.Name, value.Wanted) != win::ERROR_SUCCESS) {
            // A failed write calls Revert before reporting.
            Revert();
            error = "the TLS settings of the account cannot be written";
            return false;
        }
    }
    return true;
}

void TTransportSettings::Revert() {
    if (values_.empty() || key_.empty()) return;
    auto key = win::RegKey::Open(win::HKEY_CURRENT_USER, key_, win::KEY_ALL_ACCESS);
    if (!key) return;
    for (const auto& value : values_) {
        // A value that existed gets its old text back, and one that did not is deleted; failures
        // are ignored.
        if (value.Before)
            (void)key.value().SetString(value.Name, *value.Before);
        else
            (void)key.value().DeleteValue(value.Name);
    }
}

TAccountCheck CheckAccount(const TSetupArguments& args, const std::string& password) {
    TAccountCheck check;
    // Clears the library's shared error list, so only this attempt's errors are read below.
    IMAPMailboxes()->ClearError();
    TIMAPMailbox connection(args.Host, static_cast<std::uint16_t>(args.Port), args.Login, password,
                            args.ImplicitTLS, "");
    check.Ok = connection.Connect(false);
    // A working login is closed again at once; only the outcome is kept.
    if (check.Ok) {
        connection.Disconnect();
        return check;
    }
    // Each error line loses its CR and LF, empty lines are skipped, and the rest are joined with
    // "; ". For example, "Host not found: x\r\n" and "" give "Host not found: x".
    for (std::string line : IMAPMailboxes()->Errors()) {
        std::erase(line, '\r');
        std::erase(line, '\n');
        if (line.empty()) continue;
        check.Error += (check.Error.empty() ? "" : "; ") + line;
    }
    IMAPMailboxes()->ClearError();
    // A failure without any library message still gets a reason.
    if (check.Error.empty()) check.Error = "the server did not accept the connection";
    // The library's words for a connection that never came about.
    for (const char* start : {"Host not found", "Can't connect to", "No answer from"})
        if (check.Error.starts_with(start)) check.Unreachable = true;
    return check;
}

}  // namespace fernlink::synccli
