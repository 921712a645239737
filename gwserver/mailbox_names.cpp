#include "gwserver/mailbox_names.h"

#include <strings.h>

namespace gw {
namespace {

bool Match(std::string_view n, std::string_view p) {
    while (!p.empty()) {
        char c = p.front();
        if (c == '*' || c == '%') {
            p.remove_prefix(1);
            for (std::size_t i = 0; i <= n.size(); ++i) {
                if (Match(n.substr(i), p)) return true;
                if (i < n.size() && c == '%' && n[i] == kDelimiter) return false;
            }
            return false;
        }
        if (n.empty() || n.front() != c) return false;
        n.remove_prefix(1);
        p.remove_prefix(1);
    }
    return n.empty();
}

}  // namespace

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    // Runs of wildcards are collapsed first so that the matcher stays polynomial.
    std::string p;
    for (char c : pattern) {
        if ((c == '*' || c == '%') && !p.empty() && (p.back() == '*' || p.back() == '%')) {
            if (c == '*') p.back() = '*';
            continue;
        }
        p += c;
    }
    return Match(name, p);
}

std::string CanonicalMailboxName(std::string_view name) {
    std::size_t end = name.find(kDelimiter);
    std::string_view first = name.substr(0, end);
    if (first.size() == 5 && strncasecmp(first.data(), "INBOX", 5) == 0)
        return "INBOX" + std::string(name.substr(first.size()));
    return std::string(name);
}

bool ValidMailboxName(std::string_view name) {
    if (name.empty() || name.size() > 1000 || name.front() == kDelimiter ||
        name.back() == kDelimiter || name.find("//") != std::string_view::npos)
        return false;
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
