#include "fernlink/store/uUtilsHex.h"

namespace fernlink {
namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string BinToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

std::optional<std::string> TryHexToBin(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const int high = DigitValue(text[i]);
        const int low = DigitValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>((high << 4) | low);
    }
    return bytes;
}

std::string HexToBin(std::string_view text) {
    auto bytes = TryHexToBin(text);
    if (!bytes) throw EConvertError("'" + std::string(text) + "' is not a valid hexadecimal text");
    return std::move(*bytes);
}

std::string BinaryToString(const void* lpb, std::uint32_t cb) {
    if (lpb == nullptr || cb == 0) return {};
    return std::string(static_cast<const char*>(lpb), cb);
}

}  // namespace fernlink
