#include "fernlink/imap/uIMAPAccountSecurity.h"

#include "fernlink/imap/uIMAPSettings.h"
#include "fernlink/store/uUtilsRegistry.h"

namespace fernlink {

std::string AccountSecurityKey(std::string_view host, std::uint16_t port, std::string_view login) {
    if (host.find('\\') != std::string_view::npos || login.find('\\') != std::string_view::npos)
        return {};
    return std::string(kAccountsRegistryKey) + "\\" + std::string(login) + "@" + std::string(host) +
           ":" + std::to_string(port);
}

TAccountSecurity ReadAccountSecurity(std::string_view host, std::uint16_t port,
                                     std::string_view login) {
    TAccountSecurity settings;
    const std::int32_t timeout =
        RegReadInteger(win::HKEY_LOCAL_MACHINE, kPluginRegistryKey, kCommandTimeoutValue);
    if (timeout > 0) settings.CommandTimeout = timeout;
    const std::int32_t largest =
        RegReadInteger(win::HKEY_LOCAL_MACHINE, kPluginRegistryKey, kMaxMessageSizeValue);
    if (largest > 0) settings.MaxMessageSize = largest;
    const std::string key = AccountSecurityKey(host, port, login);
    if (key.empty()) return settings;
    const auto root = win::HKEY_CURRENT_USER;
    settings.ImplicitTLS = RegReadInteger(root, key, kImplicitTLSValue) != 0;
    settings.CertificateFile = RegReadString(root, key, kCertificateFileValue);
    settings.Fingerprint = RegReadString(root, key, kCertificateFingerprintValue);
    settings.AllowClearCredentials = RegReadInteger(root, key, kAllowClearCredentialsValue) != 0;
    settings.AllowUnverified = RegReadInteger(root, key, kAllowUnverifiedAccountValue) != 0;
    return settings;
}

}  // namespace fernlink
