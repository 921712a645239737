/*
 * Scans a folder home page from left to right, skipping comments and any '<' that starts no tag,
 * and reads each tag through ReadTag into a lower-cased name and an attribute map. ParseHtmlPage
 * keeps the first title's raw text, the margins of the last body tag and the attributes of up to
 * kMaxObjects objects. A comment or tag that never closes ends the scan, and what was read before
 * it is kept. ObjectLength turns an object's width or height text into pixels bounded by the room
 * given.
 */
#include "platform/outlook/host/html_page.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace outlook {
namespace {

// ASCII only: other bytes, including those of multibyte characters, pass through unchanged, so
// names compare case-blind only for A to Z.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

std::string LowerText(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = Lower(c);
    return out;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// Position of `needle` in `text` from `from`, ignoring letter case; npos when absent.
std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from) {
    if (needle.empty() || from > text.size()) return std::string_view::npos;
    auto it =
        std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), needle.begin(),
                    needle.end(), [](char a, char b) { return Lower(a) == Lower(b); });
    return it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
}

struct Tag {
    std::string name;                               // lower case; "/title" for an end tag
    std::map<std::string, std::string> attributes;  // lower-case names
    std::size_t end = 0;                            // just after '>'
};

// Reads the tag starting at text[at] == '<'; nullopt when it does not close.
std::optional<Tag> ReadTag(std::string_view text, std::size_t at) {
    Tag tag;
    std::size_t i = at + 1;
    const std::size_t nameStart = i;
    // The name stops at white space, '>' or a '/' after its first character, so "</title>" gives
    // "/title" while "<br/>" gives "br".
    while (i < text.size() && !IsSpace(text[i]) && text[i] != '>' &&
           !(text[i] == '/' && i > nameStart)) {
        ++i;
    }
    tag.name = LowerText(text.substr(nameStart, i - nameStart));
    while (i < text.size()) {
        while (i < text.size() && (IsSpace(text[i]) || text[i] == '/'))
            ++i;
        if (i >= text.size()) return std::nullopt;
        if (text[i] == '>') {
            tag.end = i + 1;
            return tag;
        }
        const std::size_t keyStart = i;
        while (i < text.size() && !IsSpace(text[i]) && text[i] != '=' && text[i] != '>')
            ++i;
        std::string key = LowerText(text.substr(keyStart, i - keyStart));
        while (i < text.size() && IsSpace(text[i]))
            ++i;
        std::string value;
        if (i < text.size() && text[i] == '=') {
            ++i;
            while (i < text.size() && IsSpace(text[i]))
                ++i;
            if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
                const char quote = text[i++];
                const std::size_t close = text.find(quote, i);
                if (close == std::string_view::npos) return std::nullopt;
                value = std::string(text.substr(i, close - i));
                i = close + 1;
            } else {
                const std::size_t valueStart = i;
                while (i < text.size() && !IsSpace(text[i]) && text[i] != '>')
                    ++i;
                value = std::string(text.substr(valueStart, i - valueStart));
            }
        }
        // emplace keeps the first of repeated attributes: in <object id=a id=b> the id is "a".
        if (!key.empty()) tag.attributes.emplace(std::move(key), std::move(value));
    }
    return std::nullopt;
}

int Number(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Leading digits are enough, so "12px" gives 12; no digits, a leading '+', an overflow or a
    // negative value gives 0.
    return ec == std::errc() && value >= 0 ? value : 0;
}

std::string Attribute(const Tag& tag, const char* name) {
    auto it = tag.attributes.find(name);
    return it == tag.attributes.end() ? std::string() : it->second;
}

}  // namespace

std::optional<com::CLSID> HtmlObject::Clsid() const {
    constexpr std::string_view prefix = "clsid:";
    // The classid must be longer than "clsid:", and that prefix matches in any letter case; the
    // rest goes to com::ParseGuid.
    if (classid.size() <= prefix.size() || LowerText(classid.substr(0, prefix.size())) != prefix) {
        return std::nullopt;
    }
    return com::ParseGuid(std::string_view(classid).substr(prefix.size()));
}

HtmlPage ParseHtmlPage(std::string_view text) {
    HtmlPage page;
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        if (text.substr(at, 4) == "<!--") {
            const std::size_t close = text.find("-->", at + 4);
            if (close == std::string_view::npos) break;
            at = close + 3;
            continue;
        }
        // "<" not followed by a name, an end tag or a declaration is text.
        const char next = at + 1 < text.size() ? Lower(text[at + 1]) : '\0';
        if (!((next >= 'a' && next <= 'z') || next == '/' || next == '!')) {
            ++at;
            continue;
        }
        auto tag = ReadTag(text, at);
        if (!tag) break;
        at = tag->end;
        // Only the first title counts. Its text is taken raw, without entity decoding, up to
        // "</title" in any case, and the scan resumes just after the opening tag so the end tag is
        // read next as "/title".
        if (tag->name == "title" && page.title.empty()) {
            const std::size_t close = FindNoCase(text, "</title", at);
            if (close == std::string_view::npos) break;
            page.title = std::string(text.substr(at, close - at));
        } else if (tag->name == "body") {
            // Each body tag overwrites the margins, so the last one wins; a missing or unreadable
            // margin is 0.
            page.topMargin = Number(Attribute(*tag, "topmargin"));
            page.leftMargin = Number(Attribute(*tag, "leftmargin"));
        } else if (tag->name == "object" && page.objects.size() < kMaxObjects) {
            page.objects.push_back(HtmlObject{Attribute(*tag, "id"), Attribute(*tag, "classid"),
                                              Attribute(*tag, "width"), Attribute(*tag, "height")});
        }
    }
    return page;
}

int ObjectLength(std::string_view length, int room) {
    room = std::max(room, 0);
    if (length.empty()) return room;
    if (length.back() == '%') {
        const int percent = std::min(Number(length.substr(0, length.size() - 1)), 100);
        // The percent is capped at 100 and multiplied in long long so a large room cannot
        // overflow: room 300 with "50%" gives 150, and with "150%" gives 300.
        return static_cast<int>(static_cast<long long>(room) * percent / 100);
    }
    // The size check leaves a bare "px" alone; it then fails to parse below and yields the whole
    // room.
    if (length.size() > 2 && LowerText(length.substr(length.size() - 2)) == "px") {
        length.remove_suffix(2);
    }
    int pixels = 0;
    auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), pixels);
    // Unlike Number, the whole text must be digits: "32.5" or "-4" gives the room, and "320px"
    // with room 200 gives 200.
    if (ec != std::errc() || end != length.data() + length.size() || pixels < 0) return room;
    return std::min(pixels, room);
}

}  // namespace outlook
