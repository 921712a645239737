#include "fernlink/store/uUtilsOutlookVersion.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "fernlink/store/uUtilsRegistry.h"
#include "platform/win/file_version.h"

namespace fernlink {

bool GetOutlookVersion(TOutlookVersion& version) {
    version = {};
    try {
        const std::string path = RegReadString(win::HKEY_LOCAL_MACHINE, kOutlookAppPathKey, "");
        if (path.empty()) return false;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return false;
        const auto info = win::GetFileVersionInfo(path);
        if (!info) return false;
        version = {info->Major(), info->Minor(), info->Release(), info->Build()};
        return true;
    } catch (const std::exception&) {
        version = {};
        return false;
    }
}

bool GetOutlookVersion(std::uint16_t& major, std::uint16_t& minor, std::uint16_t& release,
                       std::uint16_t& build) {
    TOutlookVersion version;
    const bool ok = GetOutlookVersion(version);
    major = version.Major;
    minor = version.Minor;
    release = version.Release;
    build = version.Build;
    return ok;
}

}  // namespace fernlink
