#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fernlink {

// Which character stands for the sixty-fourth value.
enum class Base64Alphabet {
    kStandard,     // "/" only
    kFolderNames,  // "," as modified UTF-7 writes it, and "/" as well
};

// Decodes padded Base64 (a multiple of four characters, "=" only at the end of the last quartet,
// at most two); nothing for any other text.
std::optional<std::string> DecodeBase64(std::string_view text,
                                        Base64Alphabet alphabet = Base64Alphabet::kStandard);

}  // namespace fernlink
