#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gw {

// The header of an RFC 822 message up to and including the empty line that ends it (the whole
// message when there is no empty line).
std::string_view HeaderSection(std::string_view message);

// The body after the header's empty line (empty when there is none).
std::string_view TextSection(std::string_view message);

// The header fields whose names are (or, with `exclude`, are not) in `names`, compared ignoring
// case, each with its continuation lines, followed by an empty line.
std::string HeaderFields(std::string_view message, const std::vector<std::string>& names,
                         bool exclude);

}  // namespace gw
