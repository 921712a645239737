#include "platform/cclient/raw_arguments.h"

#include <algorithm>

#include "platform/cclient/imap_value.h"

namespace cclient {
namespace {

constexpr uint32_t kStar = UINT32_MAX;

// ATOM-CHAR of the IMAP grammar.
bool IsAtomChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f) return false;
    switch (c) {
        case '(':
        case ')':
        case '{':
        case '%':
        case '*':
        case '"':
        case '\\':
        case ']':
            return false;
        default:
            return true;
    }
}

bool ParseSeqNumber(std::string_view text, uint32_t& out) {
    if (text == "*") {
        out = kStar;
        return true;
    }
    if (text.empty() || text.size() > 10 || text.front() == '0') return false;
    uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    if (n > UINT32_MAX - 1) return false;
    out = static_cast<uint32_t>(n);
    return true;
}

}  // namespace

bool SequenceSet::Contains(uint32_t n) const {
    return std::any_of(ranges.begin(), ranges.end(),
                       [n](const auto& r) { return r.first <= n && n <= r.second; });
}

std::string SequenceSet::ToString() const {
    std::string out;
    auto number = [](uint32_t n) { return n == kStar ? std::string("*") : std::to_string(n); };
    for (const auto& [low, high] : ranges) {
        if (!out.empty()) out += ',';
        out += number(low);
        if (high != low) out += ":" + number(high);
    }
    return out;
}

Result<SequenceSet> ParseSequenceSet(std::string_view text) {
    SequenceSet set;
    const Error bad{"Invalid sequence: " + std::string(text)};
    if (text.empty()) return bad;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string_view::npos) comma = text.size();
        const std::string_view item = text.substr(pos, comma - pos);
        const size_t colon = item.find(':');
        uint32_t low = 0;
        uint32_t high = 0;
        if (colon == std::string_view::npos) {
            if (!ParseSeqNumber(item, low)) return bad;
            high = low;
        } else if (!ParseSeqNumber(item.substr(0, colon), low) ||
                   !ParseSeqNumber(item.substr(colon + 1), high)) {
            return bad;
        }
        set.ranges.emplace_back(std::min(low, high), std::max(low, high));
        pos = comma + 1;
    }
    return set;
}

Result<std::vector<std::string>> ParseFlagList(std::string_view text) {
    std::string_view inner = text;
    if (!inner.empty() && inner.front() == '(') {
        if (inner.back() != ')') return Error{"Invalid flag list: " + std::string(text)};
        inner = inner.substr(1, inner.size() - 2);
    }
    std::vector<std::string> flags;
    size_t pos = 0;
    while (pos < inner.size()) {
        if (inner[pos] == ' ') {
            ++pos;
            continue;
        }
        size_t end = inner.find(' ', pos);
        if (end == std::string_view::npos) end = inner.size();
        const std::string_view flag = inner.substr(pos, end - pos);
        const std::string_view atom = flag.front() == '\\' ? flag.substr(1) : flag;
        if (atom.empty() || !std::all_of(atom.begin(), atom.end(), IsAtomChar)) {
            return Error{"Invalid flag: " + std::string(flag)};
        }
        flags.emplace_back(flag);
        pos = end;
    }
    return flags;
}

std::string FormatFlagList(const std::vector<std::string>& flags) {
    std::string out = "(";
    for (size_t i = 0; i < flags.size(); ++i) {
        if (i > 0) out += ' ';
        out += flags[i];
    }
    return out + ")";
}

Result<std::string> ParseSection(std::string_view text) {
    std::string out;
    bool word_seen = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t dot = text.find('.', pos);
        if (dot == std::string_view::npos) dot = text.size();
        const std::string_view part = text.substr(pos, dot - pos);
        const bool number =
            !part.empty() && part.front() != '0' &&
            std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
            part.size() <= 9;
        const bool word = EqualsIgnoreCase(part, "HEADER") || EqualsIgnoreCase(part, "TEXT") ||
                          EqualsIgnoreCase(part, "MIME");
        if ((!number && !word) || word_seen || (number && word_seen)) {
            return Error{"Invalid body section: " + std::string(text)};
        }
        word_seen = word;
        if (!out.empty()) out += '.';
        for (char c : part)
            out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        pos = dot + 1;
        if (dot == text.size()) break;
        if (pos == text.size()) return Error{"Invalid body section: " + std::string(text)};
    }
    return out;
}

}  // namespace cclient
