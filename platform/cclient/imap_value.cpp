#include "platform/cclient/imap_value.h"

#include <cstdio>

namespace cclient {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

bool Value::IsAtom(std::string_view word) const {
    return kind == Kind::Atom && EqualsIgnoreCase(text, word);
}

Value Atom(std::string text) {
    Value v;
    v.kind = Value::Kind::Atom;
    v.text = std::move(text);
    return v;
}

Value Quoted(std::string text) {
    Value v;
    v.kind = Value::Kind::String;
    v.text = std::move(text);
    return v;
}

Value Literal(std::string text) {
    Value v = Quoted(std::move(text));
    v.literal = true;
    return v;
}

Value DroppedLiteral(uint64_t size) {
    Value v = Literal(std::string());
    v.dropped = size;
    return v;
}

Value Nil() {
    Value v;
    v.kind = Value::Kind::Nil;
    return v;
}

Value List(std::vector<Value> items) {
    Value v;
    v.kind = Value::Kind::List;
    v.items = std::move(items);
    return v;
}

namespace {

// A quoted string cannot carry CR, LF or NUL; such text goes out as a literal.
bool NeedsLiteral(std::string_view text) {
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == '\0') return true;
    }
    return false;
}

void AppendWire(const Value& value, std::string& out) {
    switch (value.kind) {
        case Value::Kind::Atom:
            out += value.text;
            break;
        case Value::Kind::Nil:
            out += "NIL";
            break;
        case Value::Kind::String:
            if (value.IsDropped()) {
                out += '{';
                out += std::to_string(value.dropped);
                out += "}\r\n";
                out.append(value.dropped, 'x');
            } else if (value.literal || NeedsLiteral(value.text)) {
                out += '{';
                out += std::to_string(value.text.size());
                out += "}\r\n";
                out += value.text;
            } else {
                out += '"';
                for (char c : value.text) {
                    if (c == '"' || c == '\\') out += '\\';
                    out += c;
                }
                out += '"';
            }
            break;
        case Value::Kind::List:
            out += '(';
            for (size_t i = 0; i < value.items.size(); ++i) {
                if (i > 0) out += ' ';
                AppendWire(value.items[i], out);
            }
            out += ')';
            break;
    }
}

void AppendDump(const Value& value, std::string& out) {
    switch (value.kind) {
        case Value::Kind::Atom:
            out += value.text;
            break;
        case Value::Kind::Nil:
            out += "NIL";
            break;
        case Value::Kind::String:
            if (value.IsDropped()) {
                out += "{" + std::to_string(value.dropped) + " bytes dropped}";
                break;
            }
            out += value.literal ? "{\"" : "\"";
            for (unsigned char c : value.text) {
                if (c == '"' || c == '\\') {
                    out += '\\';
                    out += static_cast<char>(c);
                } else if (c < 0x20 || c >= 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
            }
            out += value.literal ? "\"}" : "\"";
            break;
        case Value::Kind::List:
            out += '(';
            for (size_t i = 0; i < value.items.size(); ++i) {
                if (i > 0) out += ' ';
                AppendDump(value.items[i], out);
            }
            out += ')';
            break;
    }
}

}  // namespace

std::string ToWire(const Value& value) {
    std::string out;
    AppendWire(value, out);
    return out;
}

std::string Dump(const Value& value) {
    std::string out;
    AppendDump(value, out);
    return out;
}

}  // namespace cclient
