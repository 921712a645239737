#include "fernlink/imap/uObjectsFolderName.h"

namespace fernlink {
namespace {

char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool SameFolderComponent(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

void TIMAPFolderName::SetPath(std::string_view path) {
    Items.clear();
    while (true) {
        const auto at = path.find(Delimiter);
        if (at == std::string_view::npos) break;
        Items.emplace_back(path.substr(0, at));
        path.remove_prefix(at + 1);
    }
    if (!path.empty()) Items.emplace_back(path);
}

std::string TIMAPFolderName::GetPath() const {
    std::string path;
    for (std::size_t i = 0; i < Items.size(); ++i) {
        if (i > 0) path += Delimiter;
        path += Items[i];
    }
    return path;
}

bool TIMAPFolderName::IsPrefixOf(const TIMAPFolderName& other) const {
    if (Count() > other.Count()) return false;
    for (std::size_t i = 0; i < Count(); ++i) {
        if (!SameFolderComponent(Items[i], other.Items[i])) return false;
    }
    return true;
}

bool TIMAPFolderName::IsPrefixOfPath(std::string_view path) const {
    TIMAPFolderName other(Delimiter);
    other.SetPath(path);
    return IsPrefixOf(other);
}

}  // namespace fernlink
