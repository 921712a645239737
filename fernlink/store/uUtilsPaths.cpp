#include "fernlink/store/uUtilsPaths.h"

#include "fernlink/diag/uDebugDataFolder.h"

namespace fernlink {

std::filesystem::path RecoveryLogPath() {
    std::filesystem::path folder = PluginDataFolder();
    return folder.empty() ? folder : folder / "Recovery.log";
}

}  // namespace fernlink
