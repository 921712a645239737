#pragma once

#include <filesystem>

namespace win {

// The shell folders the plug-in asks for. On Linux each is a directory of the desktop root
// (local/, roaming/, temp/).
enum class KnownFolder {
    LocalAppData,    // CSIDL_LOCAL_APPDATA
    RoamingAppData,  // CSIDL_APPDATA
    Temp,            // the temporary directory (GetTempPath)
};

// The folder, created with missing parents when absent; empty when it cannot be had (no desktop
// root, or the directory cannot be created), as the shell reports an unavailable folder.
std::filesystem::path GetKnownFolder(KnownFolder folder);

}  // namespace win
