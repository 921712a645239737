#include "fernlink/store/uUtilsText.h"

namespace fernlink {

std::size_t LastPos(std::string_view needle, std::string_view text) {
    if (needle.empty()) return 0;
    const auto found = text.rfind(needle);
    return found == std::string_view::npos ? 0 : found + 1;
}

}  // namespace fernlink
