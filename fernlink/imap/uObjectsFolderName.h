#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fernlink {

// A folder path as its list of components, split at the server's hierarchy delimiter. Paths are
// compared component by component, ignoring the case of ASCII letters only.
class TIMAPFolderName {
public:
    explicit TIMAPFolderName(char delimiter = '/') : Delimiter(delimiter) {}

    // Replaces the components: each delimiter ends one (also an empty one), and what follows the
    // last delimiter is added when not empty. So "a/b/" is {a, b}, "/a" is {"", a}, "" is {}.
    void SetPath(std::string_view path);
    // The components joined with the delimiter.
    std::string GetPath() const;

    // True when this path has no more components than `other` and each equals the one of `other`
    // at the same place: `other` is this folder or one below it.
    bool IsPrefixOf(const TIMAPFolderName& other) const;
    // The same against a path given as text, split with this object's delimiter.
    bool IsPrefixOfPath(std::string_view path) const;

    std::size_t Count() const { return Items.size(); }
    const std::string& operator[](std::size_t index) const { return Items[index]; }
    std::string& operator[](std::size_t index) { return Items[index]; }
    void Add(std::string component) { Items.push_back(std::move(component)); }
    void Clear() { Items.clear(); }
    auto begin() const { return Items.begin(); }
    auto end() const { return Items.end(); }

    char Delimiter;
    std::vector<std::string> Items;
};

// Equality of two components, ignoring the case of ASCII letters (and only of those).
bool SameFolderComponent(std::string_view a, std::string_view b);

}  // namespace fernlink
