#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gw {

// Limits of one client command; each is a parameter so tests and the server can pick their own.
struct ParserLimits {
    std::size_t max_line = 64 * 1024;            // bytes of one line, literals not counted
    std::size_t max_literal = 64 * 1024 * 1024;  // bytes of all literals of one command
    std::size_t max_depth = 8;                   // nesting of parenthesised lists
    std::size_t max_tokens = 100000;             // tokens of one command
};

// One argument of a command. Atoms keep their text as sent (flags, sequence sets, section
// specifications like "BODY[HEADER.FIELDS (A B)]<0.10>" are atoms); strings are quoted strings or
// literals; lists hold their items.
struct Token {
    enum class Kind { Atom, String, List };
    Kind kind = Kind::Atom;
    std::string text;
    std::vector<Token> items;
    bool literal = false;  // a String that arrived as a literal

    bool operator==(const Token&) const = default;
};

// A complete command: tag, upper-cased name, arguments.
struct Command {
    std::string tag;
    std::string name;
    std::vector<Token> args;

    bool operator==(const Command&) const = default;
};

// Results of CommandParser::Next.
struct NeedMore {
    bool operator==(const NeedMore&) const = default;
};
// A synchronising literal was announced: the server sends a continuation request now.
struct LiteralContinuation {
    bool operator==(const LiteralContinuation&) const = default;
};
// The input could not be parsed. The parser has skipped the bad command and goes on with the next.
struct ParseError {
    enum class Kind {
        Bad,     // answer "<tag> BAD <text>" (tag "*" when unknown)
        TooBig,  // answer "<tag> NO [TOOBIG] <text>"
        Fatal,   // answer "* BYE <text>" and close the connection
    };
    Kind kind = Kind::Bad;
    std::string tag;
    std::string text;

    bool operator==(const ParseError&) const = default;
};
using ParseEvent = std::variant<NeedMore, LiteralContinuation, Command, ParseError>;

// Resumable parser of the commands a client sends. Bytes come in through Feed in pieces of any
// size; Next returns the next event and never blocks. Lines end in CRLF (a bare LF is accepted); a
// literal
// "{n}" or "{n+}" at the end of a line is followed by exactly n bytes.
class CommandParser {
public:
    explicit CommandParser(ParserLimits limits = {});

    // Appends received bytes.
    void Feed(std::string_view bytes);

    // The next event; NeedMore when the buffered bytes hold no further complete event.
    ParseEvent Next();

    // Bytes received but not yet consumed.
    std::size_t Buffered() const { return buffer_.size() - pos_; }

private:
    enum class Mode { Line, Literal, SkipLine };

    ParseEvent FinishCommand();
    ParseError Fail(ParseError::Kind kind, std::string text);
    void Reset();
    void Compact();
    // The tag at the start of the unparsed bytes, "*" when there is none.
    std::string LeadingTag() const;
    // Lexes one line (without its line end) into the open lists. Returns an error text, or empty.
    // Sets *literal_size when the line ends with a literal announcement.
    std::string LexLine(std::string_view line, long long* literal_size, bool* non_sync);

    ParserLimits limits_;
    std::string buffer_;
    std::size_t pos_ = 0;
    Mode mode_ = Mode::Line;
    std::size_t literal_left_ = 0;
    std::size_t literal_total_ = 0;
    std::size_t tokens_ = 0;
    std::string literal_;
    std::string skipped_tag_;
    std::vector<std::vector<Token>> stack_;  // stack_[0]: the command's tokens; above: open lists
};

}  // namespace gw
