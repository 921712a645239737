#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gw {

// Standard Base64 with padding, no line breaks.
std::string Base64Encode(std::string_view bytes);

// nullopt when the text is not valid padded Base64.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace gw
