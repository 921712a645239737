#include "fernlink/imap/uIMAPFolderDepth.h"

#include "fernlink/imap/uObjectsFolderName.h"

namespace fernlink {

std::size_t FolderDepth(std::string_view name, char delimiter) {
    TIMAPFolderName path(delimiter);
    path.SetPath(name);
    return path.Count();
}

bool AcceptableFolderDepth(std::string_view name, char delimiter) {
    return FolderDepth(name, delimiter) <= kMaxFolderDepth;
}

}  // namespace fernlink
