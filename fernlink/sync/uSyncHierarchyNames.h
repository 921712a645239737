#pragma once

#include <string>
#include <string_view>

// How Outlook folder names become remote names: paths below the IPM subtree with the server's
// hierarchy delimiter.
namespace fernlink {

// The display name with "_" for every character the server cannot take in a component: the
// delimiter and " * / : < > ? \ |. Every other character, 8-bit ones included, stays.
std::string CleanFolderName(std::string_view displayName, char delimiter);

// `name` below `parentPath` (just `name` when the parent path is empty).
std::string JoinRemoteName(std::string_view parentPath, std::string_view name, char delimiter);

// `path`, which lies at or below `oldPrefix`, moved below `newPrefix`: the new prefix followed by
// the components of `path` after the old prefix's.
std::string RebaseRemoteName(std::string_view path, std::string_view oldPrefix,
                             std::string_view newPrefix, char delimiter);

// Equality of whole names, ignoring the case of ASCII letters.
bool SameName(std::string_view a, std::string_view b);

}  // namespace fernlink
