#pragma once

// The IMAP response tokenizer. It is resumable: bytes arrive in pieces of any size, and running out
// of them in the middle of a token is the ordinary result NeedMore, not an error. Literals are
// counted, never searched for. Every limit is a parameter, so hostile input costs bounded memory.
// A literal longer than its limit is not an error: its bytes are read and dropped, and it
// becomes a value that says so (Value::dropped), so that one oversized message does not cost the
// connection. The caller's deadline bounds the time reading it takes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cclient/response.h"

namespace cclient {

struct ParserLimits {
    size_t max_line = 1 << 20;                      // bytes of a response outside its literals
    size_t max_literal = 64u << 20;                 // bytes of one literal kept; longer: dropped
    size_t max_response = (64u << 20) + (1 << 20);  // bytes of one response, literals included
    size_t max_depth = 32;                          // nesting of parenthesised lists
    size_t max_items = 100000;  // values in one response, list elements included
};

class ResponseParser {
public:
    enum class Step { NeedMore, Complete, Error };

    explicit ResponseParser(ParserLimits limits = {});

    // Takes bytes from `input` until a response is complete, an error is found or `input` is
    // used up; `consumed` says how many bytes were taken (the rest belongs to the next response).
    // After Complete, Take() hands out the response. After Error, error() says why and the
    // parser refuses further input until Reset().
    [[nodiscard]] Step Feed(std::string_view input, size_t& consumed);

    // The completed response; the parser is then ready for the next one.
    Response Take();

    const std::string& error() const { return error_; }
    // The announced size of the literal being read and dropped right now; 0 when none is.
    uint64_t dropping() const { return drop_size_; }
    const ParserLimits& limits() const { return limits_; }
    void set_limits(const ParserLimits& limits) { limits_ = limits; }

    // Forgets any partial response and error.
    void Reset();

private:
    enum class State {
        TokenStart,
        Atom,
        Tilde,
        Quoted,
        QuotedEscape,
        LiteralCount,
        LiteralEnd,
        LiteralLf,
        LiteralBody,
        LineLf,
        TextSpace,
        Text,
        TextLf,
        Done,
        Failed,
    };

    bool Fail(std::string text);
    bool CountLineByte();
    bool CompleteToken(Value value);
    bool FinishLine();

    ParserLimits limits_;
    State state_ = State::TokenStart;
    std::vector<std::vector<Value>> stack_;  // open lists; stack_[0] holds the top level
    std::string token_;                      // atom, quoted string or literal being read
    size_t literal_left_ = 0;
    uint64_t drop_size_ = 0;  // the literal being read is over the limit: its size; else 0
    bool literal_has_digit_ = false;
    int bracket_depth_ = 0;  // "[...]" inside an atom (BODY[HEADER.FIELDS (A)])
    size_t line_bytes_ = 0;
    size_t literal_bytes_ = 0;  // announced by the literals of this response so far
    size_t items_ = 0;
    bool text_mode_ = false;
    Response response_;
    std::string error_;
};

// Splits the text of a status response into its bracketed code and the rest. A text whose
// brackets do not close or whose code does not tokenize stays whole as text.
void SplitResponseText(std::string_view raw, std::vector<Value>& code, std::string& text);

}  // namespace cclient
