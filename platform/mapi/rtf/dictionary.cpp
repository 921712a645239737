#include "platform/mapi/rtf/dictionary.h"

#include <algorithm>

namespace mapi::rtf {

std::string_view InitialDictionary() {
    static constexpr std::string_view kText =
        "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern "
        "\\fscript \\fdecor MS Sans SerifSymbolArialTimes New RomanCourier"
        "{\\colortbl\\red0\\green0\\blue0\r\n\\par \\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
    static_assert(kText.size() == 207);
    return kText;
}

std::array<std::uint8_t, kDictionarySize> MakeInitialDictionary() {
    std::array<std::uint8_t, kDictionarySize> dict{};
    const auto text = InitialDictionary();
    std::copy(text.begin(), text.end(), dict.begin());
    return dict;
}

}  // namespace mapi::rtf
