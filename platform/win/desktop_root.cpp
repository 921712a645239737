#include "platform/win/desktop_root.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace win {
namespace {

std::filesystem::path EnvPath(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::filesystem::path{} : std::filesystem::path{value};
}

std::filesystem::path HomeDir() {
    std::filesystem::path home = EnvPath("HOME");
    if (!home.empty()) return home;
    // No HOME (a service, a stripped environment): ask the user database.
    std::string buffer(16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

}  // namespace

std::filesystem::path DesktopRoot() {
    if (auto root = EnvPath("FERNLINK_DESKTOP_ROOT"); !root.empty()) return root;
    if (auto data = EnvPath("XDG_DATA_HOME"); data.is_absolute()) return data / "fernlink-desktop";
    if (auto home = HomeDir(); !home.empty()) {
        return home / ".local" / "share" / "fernlink-desktop";
    }
    return {};
}

std::filesystem::path DesktopDir(std::string_view name) {
    const std::filesystem::path root = DesktopRoot();
    if (root.empty()) return {};
    std::filesystem::path dir = root / name;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error || !std::filesystem::is_directory(dir, error)) return {};
    return dir;
}

}  // namespace win
