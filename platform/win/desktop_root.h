#pragma once

#include <filesystem>
#include <string_view>

namespace win {

// The directory that holds everything one user session of the stand-ins owns (registry hives,
// application data, the temporary directory, profiles and stores): $FERNLINK_DESKTOP_ROOT when set
// and not empty, else $XDG_DATA_HOME/fernlink-desktop (an absolute XDG_DATA_HOME only), else
// $HOME/.local/share/fernlink-desktop. Read afresh on every call, so a test can point it at its own
// directory. Empty when none can be worked out. Not created.
std::filesystem::path DesktopRoot();

// The desktop root's sub-directory `name` ("registry", "local", ...), created with missing parents
// when absent. Empty when the root is unknown or the directory cannot be had.
std::filesystem::path DesktopDir(std::string_view name);

}  // namespace win
