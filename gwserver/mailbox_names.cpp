#include "gwserver/mailbox_names.h"

#include <strings.h>

#include <algorithm>

namespace gw {
namespace {

// One pass over the name with the set of pattern positions still alive: O(name x pattern) time
// and O(pattern) memory whatever the wildcards, never backtracking.
bool Match(std::string_view n, std::string_view p) {
    std::vector<char> alive(p.size() + 1, 0), next(p.size() + 1, 0);
    // A wildcard may match nothing: what is alive before it is alive after it.
    auto close = [&](std::vector<char>& set) {
        for (std::size_t i = 0; i < p.size(); ++i)
            if (set[i] && (p[i] == '*' || p[i] == '%')) set[i + 1] = 1;
    };
    alive[0] = 1;
    close(alive);
    for (char c : n) {
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (std::size_t i = 0; i < p.size(); ++i) {
            if (!alive[i]) continue;
            if (p[i] == '*' || (p[i] == '%' && c != kDelimiter)) {
                next[i] = 1;  // the wildcard takes this character too
                any = true;
            } else if (p[i] == c) {
                next[i + 1] = 1;
                any = true;
            }
        }
        if (!any) return false;
        close(next);
        alive.swap(next);
    }
    return alive[p.size()] != 0;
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
