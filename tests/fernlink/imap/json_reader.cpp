#include "tests/fernlink/imap/json_reader.h"

#include <stdexcept>

namespace fl::test {
namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    JsonValue Document() {
        JsonValue value = Value();
        SkipSpace();
        if (pos_ != text_.size()) Fail("trailing text");
        return value;
    }

private:
    [[noreturn]] void Fail(const char* what) const {
        throw std::runtime_error(std::string("json: ") + what + " at " + std::to_string(pos_));
    }

    void SkipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                       text_[pos_] == '\r' || text_[pos_] == '\t')) {
            ++pos_;
        }
    }

    char Peek() {
        SkipSpace();
        if (pos_ == text_.size()) Fail("unexpected end");
        return text_[pos_];
    }

    void Expect(char c) {
        if (Peek() != c) Fail("unexpected character");
        ++pos_;
    }

    bool Literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    JsonValue Value() {
        const char c = Peek();
        if (c == '{') return Object();
        if (c == '[') return Array();
        if (c == '"') return JsonValue{String()};
        if (Literal("null")) return JsonValue{nullptr};
        if (Literal("true")) return JsonValue{true};
        if (Literal("false")) return JsonValue{false};
        return Number();
    }

    JsonValue Object() {
        auto object = std::make_shared<JsonObject>();
        Expect('{');
        if (Peek() == '}') {
            ++pos_;
            return JsonValue{object};
        }
        while (true) {
            std::string key = Ascii(String());
            Expect(':');
            (*object)[key] = Value();
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            Expect('}');
            return JsonValue{object};
        }
    }

    JsonValue Array() {
        auto array = std::make_shared<JsonArray>();
        Expect('[');
        if (Peek() == ']') {
            ++pos_;
            return JsonValue{array};
        }
        while (true) {
            array->push_back(Value());
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            Expect(']');
            return JsonValue{array};
        }
    }

    JsonValue Number() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() &&
               std::string_view("+-0123456789.eE").find(text_[pos_]) != std::string_view::npos) {
            ++pos_;
        }
        if (pos_ == start) Fail("unexpected character");
        return JsonValue{std::stod(std::string(text_.substr(start, pos_ - start)))};
    }

    unsigned Hex4() {
        if (pos_ + 4 > text_.size()) Fail("short escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= c - '0';
            else if (c >= 'a' && c <= 'f')
                v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                v |= c - 'A' + 10;
            else
                Fail("bad escape");
        }
        return v;
    }

    void AppendUtf8(std::u16string& out) {
        const auto lead = static_cast<unsigned char>(text_[pos_++]);
        int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        for (; extra > 0; --extra) {
            if (pos_ == text_.size()) Fail("short UTF-8");
            cp = (cp << 6) | (static_cast<unsigned char>(text_[pos_++]) & 0x3F);
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }

    std::u16string String() {
        Expect('"');
        std::u16string out;
        while (true) {
            if (pos_ == text_.size()) Fail("unterminated string");
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (c != '\\') {
                AppendUtf8(out);
                continue;
            }
            ++pos_;
            if (pos_ == text_.size()) Fail("unterminated string");
            const char e = text_[pos_++];
            switch (e) {
                case 'n':
                    out += u'\n';
                    break;
                case 'r':
                    out += u'\r';
                    break;
                case 't':
                    out += u'\t';
                    break;
                case 'b':
                    out += u'\b';
                    break;
                case 'f':
                    out += u'\f';
                    break;
                case 'u':
                    out += static_cast<char16_t>(Hex4());
                    break;
                default:
                    out += static_cast<char16_t>(e);
                    break;
            }
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const {
    static const JsonValue kNull{nullptr};
    const auto& object = Object();
    const auto it = object.find(key);
    return it == object.end() ? kNull : it->second;
}

JsonValue ParseJson(std::string_view text) {
    return Parser(text).Document();
}

std::string Ascii(const std::u16string& text) {
    std::string out;
    for (char16_t unit : text) {
        if (unit >= 0x80) throw std::runtime_error("json: not ASCII");
        out += static_cast<char>(unit);
    }
    return out;
}

}  // namespace fl::test
