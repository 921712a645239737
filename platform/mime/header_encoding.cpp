#include "platform/mime/header_encoding.h"

#include <vector>

namespace mime {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr size_t kMaxLine = 78;
constexpr size_t kMaxEncodedWord = 75;
// Longer plain words are split into encoded words, which keeps lines under the hard limit of 998.
constexpr size_t kMaxPlainWord = 900;

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

bool HasEightBitOrControl(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80 || IsControl(c)) return true;
    }
    return false;
}

const char* CharsetFor(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80 && c < 0xA0) return "windows-1252";
    }
    return "ISO-8859-1";
}

bool WordNeedsEncoding(std::string_view word) {
    return HasEightBitOrControl(word) || word.find("=?") != std::string_view::npos ||
           word.size() > kMaxPlainWord;
}

// Characters that may stand for themselves in a Q-encoded word in any header position.
bool IsQSafe(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' ||
           c == '*' || c == '+' || c == '-' || c == '/';
}

// The text as a sequence of Q-encoded words of at most 75 characters, separated by blanks.
std::string EncodeWords(std::string_view text) {
    const std::string prefix = std::string("=?") + CharsetFor(text) + "?Q?";
    const size_t room = kMaxEncodedWord - prefix.size() - 2;
    std::string out;
    std::string word;
    auto flush = [&] {
        if (!out.empty()) out += ' ';
        out += prefix + word + "?=";
        word.clear();
    };
    for (unsigned char c : text) {
        std::string piece;
        if (c == ' ') {
            piece = "_";
        } else if (IsQSafe(c)) {
            piece = static_cast<char>(c);
        } else {
            piece = {'=', kHex[c >> 4], kHex[c & 0x0F]};
        }
        if (word.size() + piece.size() > room) flush();
        word += piece;
    }
    if (!word.empty() || out.empty()) flush();
    return out;
}

std::vector<std::string_view> SplitAtBlanks(std::string_view text) {
    std::vector<std::string_view> words;
    size_t start = 0;
    while (true) {
        size_t blank = text.find(' ', start);
        words.push_back(
            text.substr(start, blank == std::string_view::npos ? blank : blank - start));
        if (blank == std::string_view::npos) break;
        start = blank + 1;
    }
    return words;
}

bool IsAtext(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-/=?^_`{|}~").find(static_cast<char>(c)) !=
               std::string_view::npos;
}

// RFC 2231 attribute characters: no blank, "*", "'", "%" or tspecial.
bool IsAttributeChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string FormatPhrase(std::string_view name) {
    bool encode = false;
    for (std::string_view word : SplitAtBlanks(name))
        encode = encode || WordNeedsEncoding(word);
    if (encode) return EncodeWords(name);
    bool plain = true;
    for (unsigned char c : name) {
        if (c != ' ' && !IsAtext(c)) plain = false;
    }
    if (plain && name.front() != ' ' && name.back() != ' ') return std::string(name);
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

std::string SanitizeHeaderText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\r' || b == '\n' || b == '\0') {
            c = ' ';
        } else if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
            c = '?';  // undefined in Windows-1252: no character set can carry them
        }
    }
    return out;
}

std::string EncodeUnstructured(std::string_view text) {
    const std::vector<std::string_view> words = SplitAtBlanks(text);
    std::vector<std::string> pieces;
    size_t i = 0;
    while (i < words.size()) {
        if (!WordNeedsEncoding(words[i])) {
            pieces.emplace_back(words[i++]);
            continue;
        }
        // A run of words to encode takes in the blanks between them, so that a decoder, which
        // drops the white space between adjacent encoded words, gives them back.
        size_t last = i;
        for (size_t k = i + 1; k < words.size(); ++k) {
            if (WordNeedsEncoding(words[k])) {
                last = k;
            } else if (!words[k].empty()) {
                break;
            }
        }
        const size_t begin = words[i].data() - text.data();
        const size_t end = words[last].data() + words[last].size() - text.data();
        pieces.push_back(EncodeWords(text.substr(begin, end - begin)));
        i = last + 1;
    }
    std::string out;
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (k > 0) out += ' ';
        out += pieces[k];
    }
    return out;
}

std::string FormatMailbox(const EmailAddress& mailbox) {
    const std::string name = SanitizeHeaderText(mailbox.Name);
    const std::string address = SanitizeHeaderText(mailbox.Address);
    if (name.empty()) return address;
    return FormatPhrase(name) + " <" + address + ">";
}

std::vector<std::string> FormatAddressList(const EmailAddressList& list) {
    std::vector<std::string> mailboxes;
    for (const auto& entry : list) {
        std::string mailbox = FormatMailbox(entry);
        if (!mailbox.empty()) mailboxes.push_back(std::move(mailbox));
    }
    return mailboxes;
}

namespace {

// Builds folded header text; a fold is CR LF inserted before a blank.
class LineFolder {
public:
    explicit LineFolder(std::string_view name) : out_(std::string(name) + ": ") {
        lineLength_ = out_.size();
    }

    // Appends text that may be folded before any of its blanks.
    void AppendWords(std::string_view text) {
        size_t pos = 0;
        while (pos < text.size()) {
            // A segment is a run of blanks and the word after it.
            size_t wordStart = text.find_first_not_of(' ', pos);
            if (wordStart == std::string_view::npos) wordStart = text.size();
            size_t wordEnd = text.find(' ', wordStart);
            if (wordEnd == std::string_view::npos) wordEnd = text.size();
            // Never fold before blanks that end the value: a continuation line of nothing but
            // white space reads as the end of the header to some parsers.
            Append(text.substr(pos, wordEnd - pos), wordStart < wordEnd);
            pos = wordEnd;
        }
    }

    // Appends a segment, folding before it when it starts with a blank and would overflow.
    void Append(std::string_view segment, bool mayFold = true) {
        if (mayFold && WouldFold(segment)) {
            out_ += "\r\n";
            lineLength_ = 0;
        }
        out_ += segment;
        lineLength_ += segment.size();
        lineHasValue_ = true;
    }

    // True when the segment fits within the line limit, on this line or after a fold.
    bool Fits(std::string_view segment) const {
        return (WouldFold(segment) ? segment.size() : lineLength_ + segment.size()) <= kMaxLine;
    }

    std::string Take() { return std::move(out_); }

private:
    bool WouldFold(std::string_view segment) const {
        return lineHasValue_ && !segment.empty() && segment.front() == ' ' &&
               lineLength_ + segment.size() > kMaxLine;
    }

    std::string out_;
    size_t lineLength_ = 0;
    bool lineHasValue_ = false;
};

}  // namespace

std::string FoldHeader(std::string_view name, std::string_view value) {
    LineFolder folder(name);
    folder.AppendWords(value);
    return folder.Take();
}

std::string FoldAddressHeader(std::string_view name, const std::vector<std::string>& mailboxes) {
    if (mailboxes.empty()) return {};
    LineFolder folder(name);
    for (size_t i = 0; i < mailboxes.size(); ++i) {
        std::string segment = (i > 0 ? " " : "") + mailboxes[i];
        if (i + 1 < mailboxes.size()) segment += ',';
        if (folder.Fits(segment)) {
            folder.Append(segment);
        } else {
            folder.AppendWords(segment);
        }
    }
    return folder.Take();
}

std::string FormatParameter(std::string_view name, std::string_view value) {
    if (!HasEightBitOrControl(value)) {
        std::string out = std::string(name) + "=\"";
        for (char c : value) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    }
    std::string out = std::string(name) + "*=" + CharsetFor(value) + "''";
    for (unsigned char c : value) {
        if (IsAttributeChar(c)) {
            out += static_cast<char>(c);
        } else {
            out += {'%', kHex[c >> 4], kHex[c & 0x0F]};
        }
    }
    return out;
}

}  // namespace mime
