#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Which names of the server's folder list are taken. Every level of a name becomes a local
// folder, so a server that lists a name thousands of levels deep, or with "." and ".." levels,
// would otherwise leave folders behind that no real server folder matches.
namespace fernlink {

inline constexpr std::size_t kMaxFolderDepth = 64;

// The number of levels of `name`, counted as the folder name splits it (TIMAPFolderName).
std::size_t FolderDepth(std::string_view name, char delimiter);

// Whether the folder list takes `name`: at most kMaxFolderDepth levels, none of them empty, "."
// or "..". When not, `why` says why ("more than 64 levels deep", "a \"..\" level").
bool AcceptableListedName(std::string_view name, char delimiter, std::string& why);

}  // namespace fernlink
