#pragma once

#include <cstddef>
#include <string_view>

// How deep a server folder name may reach. Every level becomes a local folder, so a server that
// lists a name thousands of levels deep would otherwise leave that many nested folders behind.
namespace fernlink {

inline constexpr std::size_t kMaxFolderDepth = 64;

// The number of levels of `name`, counted as the folder name splits it (TIMAPFolderName).
std::size_t FolderDepth(std::string_view name, char delimiter);

// Whether the folder list takes `name`: at most kMaxFolderDepth levels.
bool AcceptableFolderDepth(std::string_view name, char delimiter);

}  // namespace fernlink
