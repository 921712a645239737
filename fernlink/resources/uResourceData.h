#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The raw data resources of the plug-in (icon files kept whole, as the Windows DLL kept them as
// RCDATA), compiled into the library.
namespace fernlink {

// The bytes of the raw data resource `name` ("VeskLogoIcon", a Windows .ico file); empty when the
// plug-in has no resource of that name.
std::span<const std::uint8_t> LoadResData(std::string_view name);

}  // namespace fernlink
