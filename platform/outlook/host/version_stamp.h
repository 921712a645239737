#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/file_version.h"

namespace outlook {

// The mail client's version as its executable would carry it. The host writes a version stamp
// file standing in for OUTLOOK.EXE under the desktop root and registers it where programs look
// for the installed client: HKEY_LOCAL_MACHINE "Software\Microsoft\Windows\CurrentVersion\App
// Paths\OUTLOOK.EXE", default value = the stamp file's path, "Path" = its folder.

inline constexpr std::string_view kDefaultOutlookVersion = "11.0";
inline constexpr std::string_view kAppPathsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\OUTLOOK.EXE";

// "major.minor[.release[.build]]", each 0 to 65535; nullopt otherwise.
std::optional<win::FileVersion> ParseVersion(std::string_view text);

// Where the stamp file goes: <desktop root>/programs/Microsoft Office/OUTLOOK.EXE.
std::filesystem::path OutlookStampPath();

// Writes the stamp carrying `version` and registers it. An error text when the desktop root is
// unknown, the file cannot be written or the registry refuses (read-only machine hive).
std::optional<std::string> RegisterOutlookVersion(win::FileVersion version);

}  // namespace outlook
