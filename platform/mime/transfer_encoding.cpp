#include "platform/mime/transfer_encoding.h"

namespace mime {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHex[] = "0123456789ABCDEF";
constexpr size_t kMaxQpLine = 76;

void EncodeQpLine(std::string_view line, std::vector<std::string>& out) {
    std::string current;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const bool last = i + 1 == line.size();
        std::string piece;
        if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last)) {
            piece = static_cast<char>(c);
        } else {
            piece = {'=', kHex[c >> 4], kHex[c & 0x0F]};
        }
        // Room for the piece plus the "=" of a soft line break, unless this is the last piece.
        const size_t limit = last ? kMaxQpLine : kMaxQpLine - 1;
        if (current.size() + piece.size() > limit) {
            out.push_back(current + "=");
            current.clear();
        }
        current += piece;
    }
    out.push_back(current);
}

}  // namespace

std::string Base64Encode(std::string_view data) {
    std::string out((data.size() + 2) / 3 * 4, '=');
    const auto* in = reinterpret_cast<const unsigned char*>(data.data());
    char* o = out.data();
    size_t i = 0;
    for (; i + 3 <= data.size(); i += 3, o += 4) {
        const unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        o[0] = kAlphabet[(v >> 18) & 63];
        o[1] = kAlphabet[(v >> 12) & 63];
        o[2] = kAlphabet[(v >> 6) & 63];
        o[3] = kAlphabet[v & 63];
    }
    if (const size_t rest = data.size() - i; rest > 0) {  // "=" padding is already in place
        const unsigned v = (in[i] << 16) | (rest == 2 ? in[i + 1] << 8 : 0);
        o[0] = kAlphabet[(v >> 18) & 63];
        o[1] = kAlphabet[(v >> 12) & 63];
        if (rest == 2) o[2] = kAlphabet[(v >> 6) & 63];
    }
    return out;
}

std::vector<std::string> QuotedPrintableEncode(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines)
        EncodeQpLine(line, out);
    return out;
}

}  // namespace mime
