#pragma once

#include <string>
#include <string_view>

namespace gw {

// A salted hash of a password: "pbkdf2-sha256$ITERATIONS$SALT$HASH" with Base64 salt and hash.
std::string HashPassword(std::string_view password, int iterations = 100000);

// Whether the password matches a value made by HashPassword (compared in constant time).
bool VerifyPassword(std::string_view password, std::string_view stored);

}  // namespace gw
