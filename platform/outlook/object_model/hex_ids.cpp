/*
 * Converts entry identifiers between bytes and hexadecimal text.
 */
#include "platform/outlook/object_model/hex_ids.h"

namespace outlook {
namespace {

int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // -1 marks a non-hex character, which HexToBin checks for.
    return -1;
}

}  // namespace

std::string BinToHex(const mapi::Binary& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // The high nibble comes first: byte 0x3C gives 3 then C.
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0xF]);
    }
    return out;
}

std::optional<mapi::Binary> HexToBin(std::string_view hex) {
    // Rejecting odd lengths first keeps hex[i + 1] in range. An empty string gives an empty
    // result, not a failure.
    if (hex.size() % 2 != 0) return std::nullopt;
    mapi::Binary out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = Digit(hex[i]);
        int low = Digit(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return out;
}

}  // namespace outlook
