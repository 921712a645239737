#include "gwserver/session_util.h"

#include <cctype>
#include <cstdio>

namespace gw {

std::optional<std::string> AStr(const Token& token) {
    if (token.kind == Token::Kind::List) return std::nullopt;
    return token.text;
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string Printable(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c >= 0x7f || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Join(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

std::set<std::string> SplitFlags(std::string_view flags) {
    std::set<std::string> out;
    std::size_t pos = 0;
    while (pos < flags.size()) {
        std::size_t sp = flags.find(' ', pos);
        if (sp == std::string_view::npos) sp = flags.size();
        if (sp > pos) out.emplace(flags.substr(pos, sp - pos));
        pos = sp + 1;
    }
    return out;
}

std::string JoinFlags(const std::set<std::string>& flags) {
    return Join(std::vector<std::string>(flags.begin(), flags.end()));
}

bool HasFlag(std::string_view flags, std::string_view flag) {
    return SplitFlags(flags).count(std::string(flag)) > 0;
}

}  // namespace gw
