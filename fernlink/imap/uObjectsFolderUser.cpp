#include "fernlink/imap/uObjectsFolderUser.h"

namespace fernlink {
namespace {

constexpr std::string_view kLetters = "lrswipcda";  // bit i is letter i

}  // namespace

TIMAPRights ParseRights(std::string_view letters) {
    TIMAPRights rights = 0;
    for (char c : letters) {
        const auto bit = kLetters.find(c);
        if (bit != std::string_view::npos) rights |= static_cast<TIMAPRights>(1u << bit);
    }
    return rights;
}

std::string FormatRights(TIMAPRights rights) {
    std::string letters;
    for (std::size_t bit = 0; bit < kLetters.size(); ++bit) {
        if (rights & (1u << bit)) letters += kLetters[bit];
    }
    return letters;
}

}  // namespace fernlink
