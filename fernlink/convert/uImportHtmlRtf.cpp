#include "fernlink/convert/uImportHtmlRtf.h"

namespace fernlink {

std::string HtmlToEncapsulatedRtf(std::string_view html) {
    std::string s(html);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\t') {
            s[i] = ' ';
            continue;
        }
        if (c == ' ' || c == '\r') continue;
        // The first character of a line: the line break before it needs a blank in front when
        // the previous line ends with a word.
        if (i >= 3 && s[i - 1] == '\n' && s[i - 2] == '\r' && s[i - 3] != ' ' && s[i - 3] != '\n') {
            s.insert(i - 2, 1, ' ');
            ++i;
        }
        if (c == '\\' || c == '{' || c == '}') {
            s.insert(i, 1, '\\');
            ++i;
        }
    }
    return "{\\rtf1\\ansi\\fromhtml1 " + s + "}";
}

}  // namespace fernlink
