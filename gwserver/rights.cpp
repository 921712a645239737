#include "gwserver/rights.h"

namespace gw {
namespace {
constexpr char kLetters[] = "lrswipcda";
}

std::string FormatRights(Rights rights) {
    std::string out;
    for (int bit = 0; bit < 9; ++bit)
        if (rights & (1u << bit)) out += kLetters[bit];
    return out;
}

std::optional<Rights> ParseRightsStrict(std::string_view letters) {
    Rights rights = 0;
    for (char c : letters) {
        switch (c) {
            case 'k':
            case 'x':
                rights |= kRightCreate;
                continue;
            case 't':
            case 'e':
                rights |= kRightDelete;
                continue;
            default:
                break;
        }
        bool known = false;
        for (int bit = 0; bit < 9; ++bit) {
            if (kLetters[bit] == c) {
                rights |= static_cast<Rights>(1u << bit);
                known = true;
            }
        }
        if (!known) return std::nullopt;
    }
    return rights;
}

}  // namespace gw
