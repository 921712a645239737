#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win/registry.h"

namespace fernlink {

// A string value, read with read-only access; empty when the key or the value is missing or the
// value is not a string.
std::string RegReadString(win::RootKey root, std::string_view keyPath, std::string_view valueName);

// A DWORD value as a signed integer; 0 when the key or the value is missing or the value is not a
// DWORD.
std::int32_t RegReadInteger(win::RootKey root, std::string_view keyPath,
                            std::string_view valueName);

// Writes a string value with full access, creating the key when missing. False when the key cannot
// be opened or created (a read-only HKEY_LOCAL_MACHINE) or the write fails.
bool RegWriteString(win::RootKey root, std::string_view keyPath, std::string_view valueName,
                    std::string_view text);

}  // namespace fernlink
