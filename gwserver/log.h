#pragma once

#include <string_view>

namespace gw {

// Writes one line to standard error, prefixed with "gwserver: "; safe from any thread.
void LogLine(std::string_view text);

}  // namespace gw
