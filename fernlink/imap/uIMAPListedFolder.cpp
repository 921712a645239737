#include "fernlink/imap/uIMAPListedFolder.h"

#include "fernlink/imap/uObjectsFolderName.h"

namespace fernlink {

std::size_t FolderDepth(std::string_view name, char delimiter) {
    TIMAPFolderName path(delimiter);
    path.SetPath(name);
    return path.Count();
}

bool AcceptableListedName(std::string_view name, char delimiter, std::string& why) {
    TIMAPFolderName path(delimiter);
    path.SetPath(name);
    if (path.Count() > kMaxFolderDepth) {
        why = "more than " + std::to_string(kMaxFolderDepth) + " levels deep";
        return false;
    }
    for (std::size_t i = 0; i < path.Count(); ++i) {
        const std::string& level = path[i];
        if (level.empty() || level == "." || level == "..") {
            why = level.empty() ? "an empty level" : "a \"" + level + "\" level";
            return false;
        }
    }
    return true;
}

}  // namespace fernlink
