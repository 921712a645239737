#pragma once

#include <filesystem>
#include <span>

namespace fernlink {

// The start of the downloaded installer's file name in the temporary directory; a random part
// and ".exe" follow.
inline constexpr char kInstallerFilePrefix[] = "OutlookPluginInstall-";
inline constexpr char kInstallerFileSuffix[] = ".exe";

// Writes the installer to a new file of the temporary directory whose name no one could have
// chosen in advance, created exclusively (an existing file or link by that name is never opened),
// readable and runnable by the owner only. The file's path; empty when the file could not be
// created or not written completely, in which case nothing is left behind.
std::filesystem::path WriteInstallerFile(std::span<const unsigned char> data);

}  // namespace fernlink
