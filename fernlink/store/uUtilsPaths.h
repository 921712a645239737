#pragma once

#include <filesystem>

namespace fernlink {

// The recovery log: the plug-in data folder + "Recovery.log"; empty when the data folder is empty.
std::filesystem::path RecoveryLogPath();

}  // namespace fernlink
