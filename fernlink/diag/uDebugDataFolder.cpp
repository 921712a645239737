#include "fernlink/diag/uDebugDataFolder.h"

#include <system_error>

#include "platform/win/known_folders.h"

namespace fernlink {

std::filesystem::path PluginDataFolder() {
    std::filesystem::path base = win::GetKnownFolder(win::KnownFolder::LocalAppData);
    if (base.empty()) base = win::GetKnownFolder(win::KnownFolder::RoamingAppData);
    if (base.empty()) return {};
    std::filesystem::path folder = base / "Corvane GroupWare";
    std::error_code ignored;  // a folder that cannot be made shows when its files are written
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

std::filesystem::path LogFilePath() {
    std::filesystem::path folder = PluginDataFolder();
    return folder.empty() ? folder : folder / "Fernlink.log";
}

}  // namespace fernlink
