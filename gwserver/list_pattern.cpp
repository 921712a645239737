#include "gwserver/list_pattern.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace gw {
namespace {

constexpr std::size_t kNone = std::string::npos;

// A literal of the pattern with its KMP failure table, so a search never rereads the text.
class Literal {
public:
    explicit Literal(std::string text) : text_(std::move(text)), fail_(text_.size() + 1, 0) {
        std::size_t k = 0;
        for (std::size_t i = 1; i < text_.size(); ++i) {
            while (k > 0 && text_[i] != text_[k])
                k = fail_[k];
            if (text_[i] == text_[k]) ++k;
            fail_[i + 1] = k;
        }
    }

    const std::string& text() const { return text_; }
    std::size_t size() const { return text_.size(); }

    // The first start of the literal in s[from, to) (the whole literal inside), or kNone.
    std::size_t Find(std::string_view s, std::size_t from, std::size_t to) const {
        if (text_.empty()) return from <= to ? from : kNone;
        std::size_t k = 0;
        for (std::size_t i = from; i < to; ++i) {
            while (k > 0 && s[i] != text_[k])
                k = fail_[k];
            if (s[i] == text_[k]) ++k;
            if (k == text_.size()) return i + 1 - k;
        }
        return kNone;
    }

    bool At(std::string_view s, std::size_t at) const {
        return at <= s.size() && s.size() - at >= text_.size() &&
               s.compare(at, text_.size(), text_) == 0;
    }

private:
    std::string text_;
    std::vector<std::size_t> fail_;
};

// A part of the pattern between two "*": literals joined by "%" gaps.
struct Part {
    bool leadingGap = false;  // only the first part may start with "%"
    std::vector<Literal> literals;
    bool trailingGap = false;  // only the last part may end with "%"
    std::size_t delimiters = 0;
};

// The text with the position of the next delimiter at or after each position.
struct Text {
    Text(std::string_view s, char delimiter) : s(s), next(s.size() + 1, s.size()) {
        for (std::size_t i = s.size(); i-- > 0;)
            next[i] = s[i] == delimiter ? i : next[i + 1];
    }
    std::string_view s;
    std::vector<std::size_t> next;
};

// Matches `part` starting exactly at `at`; the earliest end, or nullopt. Leftmost is earliest:
// inside one delimiter-free run an earlier end leaves every later choice open, and a literal
// holding the delimiter after a "%" has one place only (its first delimiter on the next one).
std::optional<std::size_t> MatchAt(const Text& t, std::size_t at, const Part& part,
                                   char delimiter) {
    std::size_t cur = at;
    bool gap = part.leadingGap;
    for (const Literal& literal : part.literals) {
        if (!gap) {
            if (!literal.At(t.s, cur)) return std::nullopt;
            cur += literal.size();
        } else {
            const std::size_t limit = t.next[cur];
            const std::size_t inner = literal.text().find(delimiter);
            std::size_t start = kNone;
            if (inner == kNone) {
                start = literal.Find(t.s, cur, limit);  // wholly before the delimiter
            } else if (limit >= cur + inner && literal.At(t.s, limit - inner)) {
                start = limit - inner;
            }
            if (start == kNone) return std::nullopt;
            cur = start + literal.size();
        }
        gap = true;
    }
    return cur;
}

std::vector<Part> SplitAtStars(std::string_view pattern, char delimiter, std::size_t& stars) {
    std::vector<Part> parts(1);
    std::string literal;
    bool pendingGap = false;
    auto flush = [&] {
        if (literal.empty()) return;
        Part& part = parts.back();
        if (part.literals.empty() && pendingGap) part.leadingGap = true;
        part.delimiters +=
            static_cast<std::size_t>(std::count(literal.begin(), literal.end(), delimiter));
        part.literals.emplace_back(std::move(literal));
        literal.clear();
        pendingGap = false;
    };
    stars = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c != '*' && c != '%') {
            literal += c;
            continue;
        }
        // A run of wildcards is one "*" when it holds one, else one "%".
        std::size_t end = i;
        bool star = false;
        for (; end < pattern.size() && (pattern[end] == '*' || pattern[end] == '%'); ++end)
            star = star || pattern[end] == '*';
        i = end - 1;
        flush();
        if (star) {
            if (pendingGap) parts.back().trailingGap = true;  // unreachable after collapsing
            pendingGap = false;
            parts.emplace_back();
            ++stars;
        } else {
            pendingGap = true;
        }
    }
    flush();
    if (pendingGap) {
        if (parts.back().literals.empty()) {
            parts.back().leadingGap = true;
        } else {
            parts.back().trailingGap = true;
        }
    }
    return parts;
}

Part Reversed(const Part& part) {
    Part out;
    out.leadingGap = part.trailingGap;
    out.trailingGap = part.leadingGap;
    out.delimiters = part.delimiters;
    for (auto it = part.literals.rbegin(); it != part.literals.rend(); ++it)
        out.literals.emplace_back(std::string(it->text().rbegin(), it->text().rend()));
    return out;
}

// A part that must cover the whole of t.s. "%" never crosses the delimiter, so the delimiters of
// the literals meet those of the name one to one, and inside one component "%" is any run: each
// component is a glob of pieces joined by gaps, matched first piece at the start, last at the
// end, the others leftmost between.
bool MatchWhole(const Text& t, const Part& part, char delimiter) {
    std::vector<std::vector<std::string>> components(1, std::vector<std::string>(1));
    if (part.leadingGap) components.back().emplace_back();
    for (std::size_t i = 0; i < part.literals.size(); ++i) {
        if (i > 0) components.back().emplace_back();
        for (char c : part.literals[i].text()) {
            if (c == delimiter) {
                components.emplace_back(1);
            } else {
                components.back().back() += c;
            }
        }
    }
    if (part.trailingGap && !part.literals.empty()) components.back().emplace_back();

    std::size_t pos = 0;
    for (std::size_t c = 0; c < components.size(); ++c) {
        if (c > 0) {
            if (pos >= t.s.size()) return false;  // the name has fewer components
            ++pos;                                // past the delimiter
        }
        const std::size_t posEnd = t.next[pos];
        const std::string_view component = t.s.substr(pos, posEnd - pos);
        const std::vector<std::string>& pieces = components[c];
        if (pieces.size() == 1) {
            if (component != pieces[0]) return false;
        } else {
            const std::string& first = pieces.front();
            const std::string& last = pieces.back();
            if (component.size() < first.size() + last.size() || !component.starts_with(first) ||
                !component.ends_with(last)) {
                return false;
            }
            std::size_t cur = first.size();
            const std::size_t stop = component.size() - last.size();
            for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
                const Literal middle(pieces[i]);
                const std::size_t at = middle.Find(component, cur, stop);
                if (at == kNone) return false;
                cur = at + middle.size();
            }
        }
        pos = posEnd;
    }
    return pos == t.s.size();
}

}  // namespace

bool MatchesListPattern(std::string_view name, std::string_view pattern, char delimiter) {
    std::size_t stars = 0;
    const std::vector<Part> parts = SplitAtStars(pattern, delimiter, stars);
    const Text text(name, delimiter);
    const std::size_t nameDelimiters =
        static_cast<std::size_t>(std::count(name.begin(), name.end(), delimiter));
    for (const Part& part : parts)
        if (part.delimiters > nameDelimiters) return false;
    if (stars == 0) return MatchWhole(text, parts.front(), delimiter);

    // The first part at the start, at its earliest end.
    std::size_t pos = 0;
    if (auto end = MatchAt(text, 0, parts.front(), delimiter)) {
        pos = *end;
    } else {
        return false;
    }
    // The middle parts each at the earliest end found from where the last one ended. A failed
    // try from one start fails from every later start in the same component too (its "%" gap
    // could only start later), so the next try is in the next component.
    for (std::size_t p = 1; p + 1 < parts.size(); ++p) {
        const Part& part = parts[p];
        const Literal& first = part.literals.front();
        const bool firstCrosses = first.text().find(delimiter) != kNone;
        std::size_t from = pos;
        std::optional<std::size_t> end;
        while (!end) {
            const std::size_t at = first.Find(name, from, name.size());
            if (at == kNone) return false;
            end = MatchAt(text, at, part, delimiter);
            if (end) break;
            from = firstCrosses ? at + 1 : text.next[at] + 1;
            if (from > name.size()) return false;
        }
        pos = *end;
    }
    // The last part at the end: matched backwards from it, at its latest start.
    const Part& last = parts.back();
    if (last.literals.empty() && !last.leadingGap) return true;  // the pattern ends with "*"
    const std::string reversedName(name.rbegin(), name.rend());
    const Text reversed(reversedName, delimiter);
    const auto end = MatchAt(reversed, 0, Reversed(last), delimiter);
    return end && *end <= name.size() - pos;
}

}  // namespace gw
