#pragma once

#include <string_view>

namespace fernlink {

// The plug-in's own version: shown in the about box and compared with the one the server offers.
inline constexpr std::string_view PluginVersion = "1.0.7";

}  // namespace fernlink
