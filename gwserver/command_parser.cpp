#include "gwserver/command_parser.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace gw {
namespace {

bool IsTagChar(unsigned char c) {
    // ASTRING-CHAR without "+": no controls, space, parentheses, braces, quote, backslash,
    // wildcards.
    if (c <= 0x20 || c >= 0x7f) return false;
    switch (c) {
        case '(':
        case ')':
        case '{':
        case '"':
        case '\\':
        case '%':
        case '*':
        case '+':
            return false;
        default:
            return true;
    }
}

bool ValidTag(const Token& t) {
    return t.kind == Token::Kind::Atom && !t.text.empty() &&
           std::all_of(t.text.begin(), t.text.end(),
                       [](char c) { return IsTagChar(static_cast<unsigned char>(c)); });
}

std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

CommandParser::CommandParser(ParserLimits limits) : limits_(limits) {
    Reset();
}

void CommandParser::Feed(std::string_view bytes) {
    Compact();
    buffer_.append(bytes);
}

void CommandParser::Compact() {
    if (pos_ > 0 && (pos_ == buffer_.size() || pos_ > 64 * 1024)) {
        buffer_.erase(0, pos_);
        pos_ = 0;
    }
}

void CommandParser::Reset() {
    stack_.clear();
    stack_.emplace_back();
    literal_.clear();
    literal_left_ = 0;
    literal_total_ = 0;
    tokens_ = 0;
    mode_ = Mode::Line;
}

ParseError CommandParser::Fail(ParseError::Kind kind, std::string text) {
    std::string tag = "*";
    if (!stack_.empty() && !stack_[0].empty() && ValidTag(stack_[0][0])) tag = stack_[0][0].text;
    Reset();
    return ParseError{kind, std::move(tag), std::move(text)};
}

ParseEvent CommandParser::Next() {
    for (;;) {
        if (mode_ == Mode::Literal) {
            std::size_t take = std::min(literal_left_, buffer_.size() - pos_);
            literal_.append(buffer_, pos_, take);
            pos_ += take;
            literal_left_ -= take;
            if (literal_left_ > 0) return NeedMore{};
            Token t{Token::Kind::String, std::move(literal_), {}, true};
            literal_.clear();
            stack_.back().push_back(std::move(t));
            mode_ = Mode::Line;
            continue;
        }

        std::size_t lf = buffer_.find('\n', pos_);
        if (mode_ == Mode::SkipLine) {
            if (lf == std::string::npos) {
                pos_ = buffer_.size();
                return NeedMore{};
            }
            pos_ = lf + 1;
            mode_ = Mode::Line;
            std::string tag = std::move(skipped_tag_);
            skipped_tag_.clear();
            return ParseError{ParseError::Kind::Bad, tag.empty() ? "*" : tag, "Line too long"};
        }

        if (lf == std::string::npos) {
            if (buffer_.size() - pos_ > limits_.max_line + 1) {
                // No line end within the limit: drop the rest of this line as it arrives.
                ParseError e = Fail(ParseError::Kind::Bad, "Line too long");
                skipped_tag_ = e.tag == "*" ? LeadingTag() : e.tag;
                mode_ = Mode::SkipLine;
                pos_ = buffer_.size();
            }
            return NeedMore{};
        }

        std::string_view line(buffer_.data() + pos_, lf - pos_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > limits_.max_line) {
            std::string tag = LeadingTag();
            pos_ = lf + 1;
            ParseError e = Fail(ParseError::Kind::Bad, "Line too long");
            if (e.tag == "*") e.tag = std::move(tag);
            return e;
        }
        pos_ = lf + 1;

        long long literal_size = -1;
        bool non_sync = false;
        std::string error = LexLine(line, &literal_size, &non_sync);
        if (!error.empty()) return Fail(ParseError::Kind::Bad, std::move(error));
        if (literal_size < 0) {
            if (stack_.size() == 1 && stack_[0].empty())
                continue;  // an empty line between commands
            return FinishCommand();
        }
        if (static_cast<unsigned long long>(literal_size) > limits_.max_literal - literal_total_) {
            if (non_sync) return Fail(ParseError::Kind::Fatal, "Literal too big");
            return Fail(ParseError::Kind::TooBig, "Literal too big");
        }
        literal_total_ += static_cast<std::size_t>(literal_size);
        literal_left_ = static_cast<std::size_t>(literal_size);
        literal_.clear();
        literal_.reserve(literal_left_);
        mode_ = Mode::Literal;
        if (!non_sync) return LiteralContinuation{};
    }
}

std::string CommandParser::LeadingTag() const {
    std::size_t end = pos_;
    while (end < buffer_.size() && IsTagChar(static_cast<unsigned char>(buffer_[end])))
        ++end;
    if (end == pos_ || end >= buffer_.size() || buffer_[end] != ' ') return "*";
    return buffer_.substr(pos_, end - pos_);
}

ParseEvent CommandParser::FinishCommand() {
    if (stack_.size() != 1) return Fail(ParseError::Kind::Bad, "Unbalanced parentheses");
    std::vector<Token>& tokens = stack_[0];
    if (!ValidTag(tokens[0])) return Fail(ParseError::Kind::Bad, "Invalid tag");
    if (tokens.size() < 2 || tokens[1].kind != Token::Kind::Atom)
        return Fail(ParseError::Kind::Bad, "Missing command");
    Command cmd;
    cmd.tag = std::move(tokens[0].text);
    cmd.name = Upper(std::move(tokens[1].text));
    cmd.args.assign(std::make_move_iterator(tokens.begin() + 2),
                    std::make_move_iterator(tokens.end()));
    Reset();
    return cmd;
}

std::string CommandParser::LexLine(std::string_view line, long long* literal_size, bool* non_sync) {
    std::size_t i = 0;
    const std::size_t n = line.size();
    auto add = [&](Token t) -> bool {
        if (++tokens_ > limits_.max_tokens) return false;
        stack_.back().push_back(std::move(t));
        return true;
    };
    while (i < n) {
        const char c = line[i];
        if (c == ' ') {
            ++i;
        } else if (c == '(') {
            if (stack_.size() > limits_.max_depth) return "Lists nested too deeply";
            stack_.emplace_back();
            ++i;
        } else if (c == ')') {
            if (stack_.size() <= 1) return "Unbalanced parentheses";
            Token list{Token::Kind::List, {}, std::move(stack_.back()), false};
            stack_.pop_back();
            if (!add(std::move(list))) return "Too many arguments";
            ++i;
        } else if (c == '"') {
            std::string s;
            std::size_t j = i + 1;
            bool closed = false;
            while (j < n) {
                if (line[j] == '\\') {
                    if (j + 1 >= n) break;
                    s += line[j + 1];
                    j += 2;
                } else if (line[j] == '"') {
                    closed = true;
                    break;
                } else {
                    s += line[j++];
                }
            }
            if (!closed) return "Unterminated quoted string";
            if (!add(Token{Token::Kind::String, std::move(s), {}, false}))
                return "Too many arguments";
            i = j + 1;
        } else if (c == '{') {
            std::size_t j = i + 1;
            unsigned long long size = 0;
            bool digits = false;
            bool overflow = false;
            while (j < n && std::isdigit(static_cast<unsigned char>(line[j]))) {
                if (size > (1ULL << 40)) overflow = true;
                if (!overflow) size = size * 10 + static_cast<unsigned>(line[j] - '0');
                digits = true;
                ++j;
            }
            bool plus = j < n && line[j] == '+';
            if (plus) ++j;
            if (!digits || j >= n || line[j] != '}' || j + 1 != n) return "Invalid literal";
            *literal_size = overflow ? (1LL << 41) : static_cast<long long>(size);
            *non_sync = plus;
            return {};
        } else {
            std::size_t start = i;
            while (i < n) {
                const unsigned char ch = static_cast<unsigned char>(line[i]);
                if (ch == ' ' || ch == '(' || ch == ')' || ch == '"' || ch == '{') break;
                if (ch < 0x20 || ch == 0x7f) return "Invalid character";
                if (ch == '[') {
                    // A section specification may hold spaces, lists and quoted names.
                    std::size_t j = i + 1;
                    bool quoted = false;
                    while (j < n && (quoted || line[j] != ']')) {
                        if (line[j] == '"')
                            quoted = !quoted;
                        else if (quoted && line[j] == '\\')
                            ++j;
                        ++j;
                    }
                    if (j < n) {
                        i = j + 1;
                        continue;
                    }
                }
                ++i;
            }
            if (!add(Token{
                    Token::Kind::Atom, std::string(line.substr(start, i - start)), {}, false}))
                return "Too many arguments";
        }
    }
    return {};
}

}  // namespace gw
