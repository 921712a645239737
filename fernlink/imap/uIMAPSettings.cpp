#include "fernlink/imap/uIMAPSettings.h"

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/store/uUtilsRegistry.h"

namespace fernlink {
namespace {

// The setting when it has the length the proof needs, else the default (a wrong length could
// never match the server, so it is reported rather than used).
std::string FixedLengthSetting(std::string_view valueName, std::string_view fallback) {
    std::string value = RegReadString(win::HKEY_LOCAL_MACHINE, kPluginRegistryKey, valueName);
    if (value.empty()) return std::string(fallback);
    if (value.size() != fallback.size()) {
        LogMessage(std::string(valueName) + " in the registry must have " +
                   std::to_string(fallback.size()) + " characters; using the default");
        return std::string(fallback);
    }
    return value;
}

}  // namespace

std::string ProofTag() {
    return FixedLengthSetting(kProofTagValue, kDefaultProofTag);
}

std::string ProofSuffix() {
    return FixedLengthSetting(kProofSuffixValue, kDefaultProofSuffix);
}

bool AllowUnverifiedCertificates() {
    return RegReadInteger(win::HKEY_LOCAL_MACHINE, kPluginRegistryKey, kAllowUnverifiedValue) != 0;
}

std::string UpdatePublicKey() {
    return RegReadString(win::HKEY_LOCAL_MACHINE, kPluginRegistryKey, kUpdatePublicKeyValue);
}

}  // namespace fernlink
