#include "fernlink/imap/uObjectsFolderNameCodec.h"

#include <optional>

#include "fernlink/imap/uObjectsBase64.h"

namespace fernlink {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

bool IsPrintable(unsigned char c) {
    return c >= 0x20 && c <= 0x7E;
}

// Base64 with "," in place of "/" and without padding.
std::string EncodeRun(std::string_view bytes) {
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        if (rest == 2) out += kAlphabet[(v >> 6) & 63];
    }
    return out;
}

// The run padded with "=" to a multiple of four characters, decoded as Base64 (with "," read
// as "/"); nothing when the padded text is not valid Base64.
std::optional<std::string> DecodeRun(std::string_view run) {
    std::string text(run);
    while (text.size() % 4 != 0)
        text += '=';
    return DecodeBase64(text, Base64Alphabet::kFolderNames);
}

}  // namespace

std::string EncodeFolderName(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsPrintable(c)) {
            out += c == '&' ? std::string_view("&-") : text.substr(i, 1);
            ++i;
            continue;
        }
        std::string units;
        for (; i < text.size() && !IsPrintable(static_cast<unsigned char>(text[i])); ++i) {
            units += '\0';
            units += text[i];
        }
        out += '&';
        out += EncodeRun(units);
        out += '-';
    }
    return out;
}

std::string DecodeFolderName(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const auto minus = text.find('-', i + 1);
        if (minus == std::string_view::npos) {
            out += '&';
            ++i;
            continue;
        }
        if (minus == i + 1) {
            out += '&';
            i += 2;
            continue;
        }
        const auto bytes = DecodeRun(text.substr(i + 1, minus - i - 1));
        if (!bytes) return std::string(text);
        for (std::size_t k = 1; k < bytes->size(); k += 2)
            out += (*bytes)[k];
        i = minus + 1;
    }
    return out;
}

}  // namespace fernlink
