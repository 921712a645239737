#include "platform/cclient/response_parser.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace cclient {
namespace {

bool IsControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

ResponseStatus StatusWord(const Value& v) {
    if (!v.IsAtom()) return ResponseStatus::None;
    if (v.IsAtom("OK")) return ResponseStatus::Ok;
    if (v.IsAtom("NO")) return ResponseStatus::No;
    if (v.IsAtom("BAD")) return ResponseStatus::Bad;
    if (v.IsAtom("BYE")) return ResponseStatus::Bye;
    if (v.IsAtom("PREAUTH")) return ResponseStatus::Preauth;
    return ResponseStatus::None;
}

Value MakeAtom(std::string text) {
    if (EqualsIgnoreCase(text, "NIL")) return Nil();
    return Atom(std::move(text));
}

std::string Hex(char c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02x", static_cast<unsigned char>(c));
    return buf;
}

// Tokenizes a response code, which never holds literals and ends at the first "]" outside an
// atom's own brackets.
class CodeReader {
public:
    explicit CodeReader(std::string_view text) : s_(text) {}

    // Reads values up to the closing "]" (pos_ then points after it).
    bool ReadCode(std::vector<Value>& out) { return ReadValues(out, ']', 0); }
    size_t pos() const { return pos_; }

private:
    bool ReadValues(std::vector<Value>& out, char close, int depth) {
        if (depth > 32) return false;
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c == ' ') {
                ++pos_;
            } else if (c == close) {
                ++pos_;
                return true;
            } else if (c == '(') {
                ++pos_;
                Value list = List({});
                if (!ReadValues(list.items, ')', depth + 1)) return false;
                out.push_back(std::move(list));
            } else if (c == ')' || c == ']') {
                return false;
            } else if (c == '"') {
                ++pos_;
                std::string text;
                for (;;) {
                    if (pos_ >= s_.size()) return false;
                    char q = s_[pos_++];
                    if (q == '"') break;
                    if (q == '\\') {
                        if (pos_ >= s_.size()) return false;
                        q = s_[pos_++];
                    }
                    text += q;
                }
                out.push_back(Quoted(std::move(text)));
            } else {
                std::string atom;
                int brackets = 0;
                while (pos_ < s_.size()) {
                    const char a = s_[pos_];
                    if (brackets == 0 && (a == ' ' || a == '(' || a == ')' || a == ']')) break;
                    if (a == '[') ++brackets;
                    if (a == ']') --brackets;
                    atom += a;
                    ++pos_;
                }
                out.push_back(MakeAtom(std::move(atom)));
            }
        }
        return false;
    }

    std::string_view s_;
    size_t pos_ = 0;
};

}  // namespace

void SplitResponseText(std::string_view raw, std::vector<Value>& code, std::string& text) {
    code.clear();
    text.assign(raw);
    if (raw.empty() || raw.front() != '[') return;
    CodeReader reader(raw.substr(1));
    std::vector<Value> values;
    if (!reader.ReadCode(values) || values.empty() || !values.front().IsAtom()) return;
    std::string_view rest = raw.substr(1 + reader.pos());
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    code = std::move(values);
    text.assign(rest);
}

ResponseParser::ResponseParser(ParserLimits limits) : limits_(limits) {
    Reset();
}

void ResponseParser::Reset() {
    state_ = State::TokenStart;
    stack_.assign(1, {});
    token_.clear();
    literal_left_ = 0;
    drop_size_ = 0;
    literal_has_digit_ = false;
    bracket_depth_ = 0;
    line_bytes_ = 0;
    literal_bytes_ = 0;
    items_ = 0;
    text_mode_ = false;
    response_ = Response{};
    error_.clear();
}

Response ResponseParser::Take() {
    Response out = std::move(response_);
    Reset();
    return out;
}

bool ResponseParser::Fail(std::string text) {
    error_ = std::move(text);
    state_ = State::Failed;
    return false;
}

bool ResponseParser::CountLineByte() {
    if (++line_bytes_ > limits_.max_line) {
        return Fail("response longer than " + std::to_string(limits_.max_line) + " bytes");
    }
    return true;
}

bool ResponseParser::CompleteToken(Value value) {
    if (++items_ > limits_.max_items) {
        return Fail("more than " + std::to_string(limits_.max_items) + " values in one response");
    }
    stack_.back().push_back(std::move(value));
    state_ = State::TokenStart;
    if (stack_.size() != 1) return true;
    const std::vector<Value>& top = stack_.front();
    if (top.size() == 1) {
        if (!top[0].IsAtom()) return Fail("response does not begin with a tag");
        if (top[0].text == "+") {
            response_.kind = Response::Kind::Continuation;
            text_mode_ = true;
        } else if (top[0].text == "*") {
            response_.kind = Response::Kind::Untagged;
        } else {
            response_.kind = Response::Kind::Tagged;
            response_.tag = top[0].text;
        }
    } else if (top.size() == 2) {
        const ResponseStatus status = StatusWord(top[1]);
        const bool tagged = response_.kind == Response::Kind::Tagged;
        if (tagged && status != ResponseStatus::Ok && status != ResponseStatus::No &&
            status != ResponseStatus::Bad) {
            return Fail("tagged response without OK, NO or BAD");
        }
        if (status != ResponseStatus::None) {
            response_.status = status;
            text_mode_ = true;
        }
    }
    if (text_mode_) {
        state_ = State::TextSpace;
        token_.clear();
    }
    return true;
}

bool ResponseParser::FinishLine() {
    std::vector<Value>& top = stack_.front();
    if (text_mode_) {
        SplitResponseText(token_, response_.code, response_.text);
        token_.clear();
    } else if (response_.kind == Response::Kind::Tagged) {
        return Fail("tagged response without OK, NO or BAD");
    } else {
        if (top.size() < 2) return Fail("empty response");
        response_.data.assign(std::make_move_iterator(top.begin() + 1),
                              std::make_move_iterator(top.end()));
    }
    top.clear();
    state_ = State::Done;
    return true;
}

ResponseParser::Step ResponseParser::Feed(std::string_view in, size_t& consumed) {
    consumed = 0;
    if (state_ == State::Failed) return Step::Error;
    if (state_ == State::Done) return Step::Complete;

    size_t i = 0;
    // Takes the current byte as part of the response line.
    auto take = [&]() {
        ++i;
        return CountLineByte();
    };
    auto fail = [&](std::string text) {
        if (state_ != State::Failed) Fail(std::move(text));
        consumed = i;
        return Step::Error;
    };
    auto begin_literal_body = [&]() {
        token_.clear();
        if (drop_size_ == 0) token_.reserve(std::min<size_t>(literal_left_, 1 << 20));
        if (literal_left_ == 0) return CompleteToken(Literal(std::string()));
        state_ = State::LiteralBody;
        return true;
    };

    while (i < in.size()) {
        if (state_ == State::LiteralBody) {
            const size_t n = std::min(literal_left_, in.size() - i);
            if (drop_size_ == 0) token_.append(in.data() + i, n);
            i += n;
            literal_left_ -= n;
            if (literal_left_ == 0) {
                Value value =
                    drop_size_ != 0 ? DroppedLiteral(drop_size_) : Literal(std::move(token_));
                token_.clear();
                drop_size_ = 0;
                if (!CompleteToken(std::move(value))) return fail({});
            }
            continue;
        }

        const char c = in[i];
        switch (state_) {
            case State::TokenStart:
                if (c == ' ') {
                    if (!take()) return fail({});
                } else if (c == '\r' || c == '\n') {
                    if (stack_.size() > 1) return fail("list not closed at the end of the line");
                    if (!take()) return fail({});
                    if (c == '\r') {
                        state_ = State::LineLf;
                    } else {
                        if (!FinishLine()) return fail({});
                        consumed = i;
                        return Step::Complete;
                    }
                } else if (c == '(') {
                    if (!take()) return fail({});
                    if (stack_.size() > limits_.max_depth) {
                        return fail("lists nested more than " + std::to_string(limits_.max_depth) +
                                    " deep");
                    }
                    stack_.emplace_back();
                } else if (c == ')') {
                    if (!take()) return fail({});
                    if (stack_.size() == 1) return fail("unexpected \")\"");
                    Value list = List(std::move(stack_.back()));
                    stack_.pop_back();
                    if (!CompleteToken(std::move(list))) return fail({});
                } else if (c == '"') {
                    if (!take()) return fail({});
                    token_.clear();
                    state_ = State::Quoted;
                } else if (c == '{') {
                    if (!take()) return fail({});
                    literal_left_ = 0;
                    literal_has_digit_ = false;
                    state_ = State::LiteralCount;
                } else if (c == '~') {
                    if (!take()) return fail({});
                    state_ = State::Tilde;
                } else if (IsControl(c)) {
                    return fail("unexpected control character " + Hex(c));
                } else {
                    if (!take()) return fail({});
                    token_.assign(1, c);
                    bracket_depth_ = c == '[' ? 1 : 0;
                    state_ = State::Atom;
                }
                break;

            case State::Atom:
                if (bracket_depth_ > 0 && c != '\r' && c != '\n') {
                    if (c == '\0') return fail("unexpected control character " + Hex(c));
                    if (!take()) return fail({});
                    token_ += c;
                    if (c == '[') ++bracket_depth_;
                    if (c == ']') --bracket_depth_;
                } else if (c == ' ' || c == '\r' || c == '\n' || c == '(' || c == ')') {
                    std::string atom = std::move(token_);
                    token_.clear();
                    if (!CompleteToken(MakeAtom(std::move(atom)))) return fail({});
                    // The terminator is read again in the new state.
                } else if (IsControl(c)) {
                    return fail("unexpected control character " + Hex(c));
                } else {
                    if (!take()) return fail({});
                    token_ += c;
                    if (c == '[') bracket_depth_ = 1;
                }
                break;

            case State::Tilde:
                if (c == '{') {
                    if (!take()) return fail({});
                    literal_left_ = 0;
                    literal_has_digit_ = false;
                    state_ = State::LiteralCount;
                } else {
                    token_.assign(1, '~');
                    bracket_depth_ = 0;
                    state_ = State::Atom;
                }
                break;

            case State::Quoted:
                if (c == '"') {
                    if (!take()) return fail({});
                    std::string text = std::move(token_);
                    token_.clear();
                    if (!CompleteToken(Quoted(std::move(text)))) return fail({});
                } else if (c == '\\') {
                    if (!take()) return fail({});
                    state_ = State::QuotedEscape;
                } else if (c == '\r' || c == '\n') {
                    return fail("quoted string not closed at the end of the line");
                } else if (c == '\0') {
                    return fail("NUL in a quoted string");
                } else {
                    if (!take()) return fail({});
                    token_ += c;
                }
                break;

            case State::QuotedEscape:
                if (c == '\r' || c == '\n') {
                    return fail("quoted string not closed at the end of the line");
                }
                if (c == '\0') return fail("NUL in a quoted string");
                if (!take()) return fail({});
                token_ += c;
                state_ = State::Quoted;
                break;

            case State::LiteralCount:
                if (c >= '0' && c <= '9') {
                    if (!take()) return fail({});
                    if (literal_left_ > (SIZE_MAX - 9) / 10) return fail("literal size overflows");
                    literal_left_ = literal_left_ * 10 + static_cast<size_t>(c - '0');
                    literal_has_digit_ = true;
                } else if (c == '+' && literal_has_digit_) {
                    if (!take()) return fail({});
                } else if (c == '}' && literal_has_digit_) {
                    if (!take()) return fail({});
                    if (literal_left_ > limits_.max_literal) {
                        // Read past, never held: it does not count towards the response.
                        drop_size_ = literal_left_;
                        state_ = State::LiteralEnd;
                        break;
                    }
                    // Judged by the announced sizes, before any of it is held.
                    literal_bytes_ += literal_left_;
                    if (literal_bytes_ + line_bytes_ > limits_.max_response) {
                        return fail("response of more than " +
                                    std::to_string(limits_.max_response) + " bytes");
                    }
                    state_ = State::LiteralEnd;
                } else {
                    return fail("malformed literal size");
                }
                break;

            case State::LiteralEnd:
                if (c == '\r') {
                    if (!take()) return fail({});
                    state_ = State::LiteralLf;
                } else if (c == '\n') {
                    if (!take()) return fail({});
                    if (!begin_literal_body()) return fail({});
                } else {
                    return fail("literal size not followed by the end of the line");
                }
                break;

            case State::LiteralLf:
                if (c != '\n') return fail("CR not followed by LF");
                if (!take()) return fail({});
                if (!begin_literal_body()) return fail({});
                break;

            case State::LineLf:
            case State::TextLf:
                if (c != '\n') return fail("CR not followed by LF");
                if (!take()) return fail({});
                if (!FinishLine()) return fail({});
                consumed = i;
                return Step::Complete;

            case State::TextSpace:
                if (c == ' ') {
                    if (!take()) return fail({});
                    state_ = State::Text;
                } else {
                    state_ = State::Text;  // no blank before the text: read it as it comes
                }
                break;

            case State::Text: {
                if (c == '\r' || c == '\n') {
                    if (!take()) return fail({});
                    if (c == '\r') {
                        state_ = State::TextLf;
                    } else {
                        if (!FinishLine()) return fail({});
                        consumed = i;
                        return Step::Complete;
                    }
                    break;
                }
                if (c == '\0') return fail("NUL in response text");
                // Copy the run of ordinary text at once.
                size_t end = i;
                while (end < in.size() && in[end] != '\r' && in[end] != '\n' && in[end] != '\0') {
                    ++end;
                }
                const size_t n = end - i;
                if (line_bytes_ + n > limits_.max_line) {
                    i += limits_.max_line - line_bytes_;
                    return fail("response longer than " + std::to_string(limits_.max_line) +
                                " bytes");
                }
                token_.append(in.data() + i, n);
                line_bytes_ += n;
                i = end;
                break;
            }

            case State::LiteralBody:
            case State::Done:
            case State::Failed:
                break;
        }
    }
    consumed = i;
    return Step::NeedMore;
}

}  // namespace cclient
