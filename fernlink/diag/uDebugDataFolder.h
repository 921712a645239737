#pragma once

#include <filesystem>

namespace fernlink {

// The plug-in data folder: the local application-data folder, or the roaming one when the local
// one cannot be had, + "Corvane GroupWare". Created with missing parents on every call; empty when
// neither application-data folder can be had.
std::filesystem::path PluginDataFolder();

// The plug-in data folder + "Fernlink.log"; empty when the data folder is empty.
std::filesystem::path LogFilePath();

}  // namespace fernlink
