#include "gwserver/mailbox_names.h"

#include <strings.h>

#include <algorithm>

#include "gwserver/list_pattern.h"

namespace gw {

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    return MatchesListPattern(name, pattern, kDelimiter);
}

std::string CanonicalMailboxName(std::string_view name) {
    std::size_t end = name.find(kDelimiter);
    std::string_view first = name.substr(0, end);
    if (first.size() == 5 && strncasecmp(first.data(), "INBOX", 5) == 0)
        return "INBOX" + std::string(name.substr(first.size()));
    return std::string(name);
}

bool PlainComponents(std::string_view name) {
    for (;;) {
        const std::size_t slash = name.find(kDelimiter);
        const std::string_view part = name.substr(0, slash);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        name.remove_prefix(slash + 1);
    }
}

bool ValidMailboxName(std::string_view name) {
    if (name.empty() || name.size() > 1000 || !PlainComponents(name)) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '*' || c == '%') return false;
    return true;
}

std::vector<std::string> Ancestors(std::string_view name) {
    std::vector<std::string> out;
    for (std::size_t i = name.find(kDelimiter); i != std::string_view::npos;
         i = name.find(kDelimiter, i + 1))
        out.emplace_back(name.substr(0, i));
    return out;
}

bool InSubtree(std::string_view name, std::string_view root) {
    return name == root || (name.size() > root.size() && name.substr(0, root.size()) == root &&
                            name[root.size()] == kDelimiter);
}

}  // namespace gw
