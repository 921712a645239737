/*
 * Turns Outlook folder display names into remote folder names: cleans one component, joins it
 * under a parent path, moves a subtree's names to a new prefix, and compares names.
 */
#include "fernlink/sync/uSyncHierarchyNames.h"

#include "fernlink/imap/uObjectsFolderName.h"

namespace fernlink {

std::string CleanFolderName(std::string_view displayName, char delimiter) {
    static constexpr std::string_view kForbidden = "\"*/:<>?\\|";
    std::string cleaned(displayName);
    for (char& c : cleaned) {
        if (c == delimiter || kForbidden.find(c) != std::string_view::npos) c = '_';
    }
    return cleaned;
}

std::string JoinRemoteName(std::string_view parentPath, std::string_view name, char delimiter) {
    std::string path(parentPath);
    if (!path.empty()) path += delimiter;
    path += name;
    return path;
}

std::string RebaseRemoteName(std::string_view path, std::string_view oldPrefix,
                             std::string_view newPrefix, char delimiter) {
    TIMAPFolderName components(delimiter);
    components.SetPath(path);
    TIMAPFolderName prefix(delimiter);
    prefix.SetPath(oldPrefix);
    std::string rebased(newPrefix);
    // Skips as many components as the old prefix has, without comparing them; e.g. path A/B/C, old
    // prefix A, new prefix X/Y with '/' gives X/Y/B/C.
    for (std::size_t i = prefix.Count(); i < components.Count(); ++i) {
        rebased += delimiter;
        rebased += components[i];
    }
    return rebased;
}

bool SameName(std::string_view a, std::string_view b) {
    return SameFolderComponent(a, b);
}

}  // namespace fernlink
