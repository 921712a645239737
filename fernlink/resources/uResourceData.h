#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The raw data resources of the plug-in (icon files kept whole, as the Windows DLL kept them as
// RCDATA), compiled into the library.
namespace fernlink {

// The bytes of the raw data resource `name`, a Windows .ico file: "VeskLogoIcon", or a face of the
// command bar's buttons ("MailboxesIcon", "MailboxIcon", "FolderIcon", "SyncIcon", "HelpIcon",
// each one 16 by 16 image of 16 colours). Empty when the plug-in has no resource of that name.
std::span<const std::uint8_t> LoadResData(std::string_view name);

}  // namespace fernlink
