#include "platform/cclient/command.h"

#include <openssl/crypto.h>

namespace cclient {

bool FitsQuoted(std::string_view text) {
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '\r' || u == '\n' || u == 0 || u >= 0x80) return false;
    }
    return true;
}

Command::Command(std::string_view name) : name_(name) {
    parts_.push_back(Part{std::string(name), false});
}

Command::~Command() {
    if (!sensitive_) return;
    for (Part& part : parts_)
        OPENSSL_cleanse(part.text.data(), part.text.size());
}

void Command::Append(std::string_view text) {
    if (parts_.back().literal || parts_.back().continuation) parts_.push_back(Part{});
    parts_.back().text += text;
}

Command& Command::Raw(std::string_view text) {
    Append(" ");
    Append(text);
    return *this;
}

Command& Command::Astring(std::string_view text) {
    if (!FitsQuoted(text)) return Literal(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    Append(" ");
    Append(quoted);
    if (sensitive_) OPENSSL_cleanse(quoted.data(), quoted.size());
    return *this;
}

Command& Command::Literal(std::string_view text) {
    Append(" ");
    parts_.push_back(Part{std::string(text), true});
    return *this;
}

Command& Command::ContinuationLine(std::string_view text) {
    parts_.push_back(Part{std::string(text), false, true});
    return *this;
}

Command& Command::Sensitive() {
    sensitive_ = true;
    return *this;
}

}  // namespace cclient
