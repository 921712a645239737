#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/mapi/prop_value.h"

namespace outlook {

// Entry identifiers travel through the object model in hex form: two upper-case digits per byte.
std::string BinToHex(const mapi::Binary& bytes);
// Reads either letter case; nullopt for an odd length or a character that is not a hex digit.
std::optional<mapi::Binary> HexToBin(std::string_view hex);

}  // namespace outlook
