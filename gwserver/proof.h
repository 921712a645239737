#pragma once

#include <string>
#include <string_view>

namespace gw {

// The answer to a greeting challenge: Base64 of `tag` followed by the 16 raw bytes of
// MD5(challenge + suffix).
std::string GreetingProof(std::string_view challenge, std::string_view tag,
                          std::string_view suffix);

}  // namespace gw
