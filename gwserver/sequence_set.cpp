#include "gwserver/sequence_set.h"

#include <algorithm>

namespace gw {
namespace {

// One number of a set: "*" gives 0, a number from 1 to 2^32-1 gives itself.
std::optional<std::uint32_t> ParseNumber(std::string_view s) {
    if (s == "*") return 0u;
    if (s.empty() || s.size() > 10 || s[0] == '0') return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

}  // namespace

std::optional<SequenceSet> SequenceSet::Parse(std::string_view text) {
    SequenceSet set;
    if (text.empty()) return std::nullopt;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        std::string_view item = text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        std::size_t colon = item.find(':');
        auto lo = ParseNumber(item.substr(0, colon));
        auto hi = colon == std::string_view::npos ? lo : ParseNumber(item.substr(colon + 1));
        if (!lo || !hi) return std::nullopt;
        set.ranges_.push_back({*lo, *hi});
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return set;
}

bool SequenceSet::Contains(std::uint32_t value, std::uint32_t star) const {
    for (const Range& r : ranges_) {
        std::uint32_t lo = r.lo == 0 ? star : r.lo;
        std::uint32_t hi = r.hi == 0 ? star : r.hi;
        if (lo > hi) std::swap(lo, hi);
        if (value >= lo && value <= hi) return true;
    }
    return false;
}

std::string FormatSet(const std::vector<std::uint32_t>& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size();) {
        std::size_t j = i;
        while (j + 1 < v.size() && v[j + 1] == v[j] + 1)
            ++j;
        if (!out.empty()) out += ',';
        out += std::to_string(v[i]);
        if (j > i) out += ':' + std::to_string(v[j]);
        i = j + 1;
    }
    return out;
}

}  // namespace gw
