#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace fernlink {

// Loads the SaveMessages debugging option once it is asked for in the registry: HKEY_LOCAL_MACHINE
// "Software\Tarnwell\Corvane GroupWare Plugin", DWORD "SaveMessages" not 0 and string
// "SaveMessagesDir" naming an existing directory (empty or missing: the directory of the plug-in
// library). Does nothing while the option is already on.
void LoadDebugOptions();

// Back to the state at load: the option off.
void ResetDebugOptions();

bool SaveMessagesEnabled();
// The target folder while the option is on; empty otherwise.
std::filesystem::path SaveMessagesDir();

// While the option is on, writes a fetched message to
// SaveMessagesDir/<login>/<mailbox name after its first "}">/<uid>.eml, followed by CR LF. The
// first fetch of a UID stays: an existing file is left alone. A login or mailbox name that would
// lead outside SaveMessagesDir (a ".." component, an absolute path, a NUL) is refused and logged.
// Other errors are ignored.
void SaveMessage(std::uint32_t uid, std::string_view mailboxName, std::string_view login,
                 std::string_view text);

}  // namespace fernlink
