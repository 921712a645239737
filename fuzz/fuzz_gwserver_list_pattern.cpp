// The LIST pattern matcher against a plain reference: one pass over the name with the set of
// pattern positions still alive (O(name x pattern), no cleverness). The input is a pattern, a NUL
// byte and a name; they must agree on every input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "gwserver/list_pattern.h"

namespace {

bool Reference(std::string_view n, std::string_view p, char delimiter) {
    std::vector<char> alive(p.size() + 1, 0), next(p.size() + 1, 0);
    auto close = [&](std::vector<char>& set) {
        for (std::size_t i = 0; i < p.size(); ++i)
            if (set[i] && (p[i] == '*' || p[i] == '%')) set[i + 1] = 1;
    };
    alive[0] = 1;
    close(alive);
    for (char c : n) {
        std::fill(next.begin(), next.end(), 0);
        for (std::size_t i = 0; i < p.size(); ++i) {
            if (!alive[i]) continue;
            if (p[i] == '*' || (p[i] == '%' && c != delimiter)) {
                next[i] = 1;
            } else if (p[i] == c) {
                next[i + 1] = 1;
            }
        }
        close(next);
        alive.swap(next);
    }
    return alive[p.size()] != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\0');
    if (cut == std::string_view::npos) return 0;
    const std::string_view pattern = input.substr(0, cut);
    const std::string_view name = input.substr(cut + 1);
    if (gw::MatchesListPattern(name, pattern, '/') != Reference(name, pattern, '/')) {
        __builtin_trap();
    }
    return 0;
}
