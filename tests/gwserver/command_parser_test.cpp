#include "gwserver/command_parser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace gw {

void PrintTo(const Token& t, std::ostream* os) {
    if (t.kind == Token::Kind::List) {
        *os << "(";
        for (const Token& i : t.items)
            PrintTo(i, os), *os << " ";
        *os << ")";
    } else {
        *os << (t.kind == Token::Kind::Atom ? "atom:"
                : t.literal                 ? "literal:"
                                            : "string:")
            << t.text;
    }
}

// Readable failure output for the parser's results.
void PrintTo(const Command& c, std::ostream* os) {
    *os << "Command " << c.tag << " " << c.name << " ";
    for (const Token& t : c.args)
        PrintTo(t, os), *os << " ";
}

void PrintTo(const ParseError& e, std::ostream* os) {
    *os << "Error " << static_cast<int>(e.kind) << " " << e.tag << " " << e.text;
}

namespace {

Token A(std::string s) {
    return Token{Token::Kind::Atom, std::move(s), {}, false};
}
Token S(std::string s) {
    return Token{Token::Kind::String, std::move(s), {}, false};
}
Token Lit(std::string s) {
    return Token{Token::Kind::String, std::move(s), {}, true};
}
Token L(std::vector<Token> items) {
    return Token{Token::Kind::List, {}, std::move(items), false};
}

// Every event the parser produces for the input fed in pieces of `chunk` bytes.
std::vector<ParseEvent> Drain(const std::string& input, std::size_t chunk,
                              ParserLimits limits = {}) {
    CommandParser parser(limits);
    std::vector<ParseEvent> events;
    for (std::size_t i = 0; i < input.size(); i += chunk) {
        parser.Feed(std::string_view(input).substr(i, chunk));
        for (;;) {
            ParseEvent e = parser.Next();
            if (std::holds_alternative<NeedMore>(e)) break;
            events.push_back(std::move(e));
        }
    }
    return events;
}

struct Row {
    const char* name;
    std::string input;
    std::vector<ParseEvent> expected;
};

class ParserRows : public ::testing::TestWithParam<Row> {};

TEST_P(ParserRows, SameEventsWhateverTheChunking) {
    const Row& row = GetParam();
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{7}, row.input.size()}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        EXPECT_EQ(Drain(row.input, chunk), row.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ParserRows,
    ::testing::Values(
        Row{"simple", "a1 noop\r\n", {Command{"a1", "NOOP", {}}}},
        Row{"bare_lf_and_blank_lines", "\r\n\na2 CAPABILITY\n", {Command{"a2", "CAPABILITY", {}}}},
        Row{"quoted_with_escapes",
            "t LOGIN \"al\\\"ice\" \"p\\\\w d\"\r\n",
            {Command{"t", "LOGIN", {S("al\"ice"), S("p\\w d")}}}},
        Row{"sync_literal",
            "t LOGIN {5}\r\nalice {3}\r\np w\r\n",
            {LiteralContinuation{}, LiteralContinuation{},
             Command{"t", "LOGIN", {Lit("alice"), Lit("p w")}}}},
        Row{"non_sync_literal_holding_crlf",
            "t APPEND INBOX (\\Seen) {6+}\r\na\r\nb\r\n\r\n",
            {Command{"t", "APPEND", {A("INBOX"), L({A("\\Seen")}), Lit("a\r\nb\r\n")}}}},
        Row{"fetch_sections_stay_atoms",
            "f UID FETCH 1:* (UID BODY.PEEK[HEADER.FIELDS (From \"X-A]\")]<0.10> FLAGS)\r\n",
            {Command{
                "f",
                "UID",
                {A("FETCH"), A("1:*"),
                 L({A("UID"), A("BODY.PEEK[HEADER.FIELDS (From \"X-A]\")]<0.10>"), A("FLAGS")})}}}},
        Row{"nested_lists_and_wildcards",
            "l LIST \"\" user/%/* (a (b ()))\r\n",
            {Command{"l", "LIST", {S(""), A("user/%/*"), L({A("a"), L({A("b"), L({})})})}}}},
        Row{"two_commands_in_one_read",
            "a NOOP\r\nb LOGOUT\r\n",
            {Command{"a", "NOOP", {}}, Command{"b", "LOGOUT", {}}}},
        Row{"empty_literal",
            "x XGWINIT {0}\r\n \"c\"\r\n",
            {LiteralContinuation{}, Command{"x", "XGWINIT", {Lit(""), S("c")}}}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Errors, ParserRows,
    ::testing::Values(
        Row{"unterminated_quote_then_recovers",
            "a LOGIN \"x\r\nb NOOP\r\n",
            {ParseError{ParseError::Kind::Bad, "a", "Unterminated quoted string"},
             Command{"b", "NOOP", {}}}},
        Row{"unbalanced_open",
            "a FETCH 1 (UID\r\n",
            {ParseError{ParseError::Kind::Bad, "a", "Unbalanced parentheses"}}},
        Row{"unbalanced_close",
            "a FETCH 1 UID)\r\n",
            {ParseError{ParseError::Kind::Bad, "a", "Unbalanced parentheses"}}},
        Row{"missing_command",
            "a\r\n",
            {ParseError{ParseError::Kind::Bad, "a", "Missing command"}}},
        Row{"bad_tag", "a+b NOOP\r\n", {ParseError{ParseError::Kind::Bad, "*", "Invalid tag"}}},
        Row{"brace_in_the_middle",
            "a LOGIN {3} x\r\n",
            {ParseError{ParseError::Kind::Bad, "a", "Invalid literal"}}},
        Row{"control_character",
            std::string("a SELECT IN\x01X\r\n"),
            {ParseError{ParseError::Kind::Bad, "a", "Invalid character"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandParserLimits, EachLimitIsAnsweredAndTheNextCommandStillParses) {
    ParserLimits limits;
    limits.max_line = 32;
    limits.max_literal = 10;
    limits.max_depth = 2;
    limits.max_tokens = 6;
    struct Case {
        const char* name;
        std::string input;
        ParseEvent first;
    };
    const Case cases[] = {
        {"line_with_end", "a NOOP " + std::string(40, 'x') + "\r\n",
         ParseError{ParseError::Kind::Bad, "a", "Line too long"}},
        {"line_without_end_yet", "a NOOP " + std::string(100, 'x') + "\r\n",
         ParseError{ParseError::Kind::Bad, "a", "Line too long"}},
        {"sync_literal", "a APPEND INBOX {11}\r\n",
         ParseError{ParseError::Kind::TooBig, "a", "Literal too big"}},
        {"literals_together", "a LOGIN {6}\r\nabcdef {5}\r\n", LiteralContinuation{}},
        {"depth", "a X (((a)))\r\n",
         ParseError{ParseError::Kind::Bad, "a", "Lists nested too deeply"}},
        {"tokens", "a X 1 2 3 4 5 6\r\n",
         ParseError{ParseError::Kind::Bad, "a", "Too many arguments"}},
        {"huge_literal_number", "a X {99999999999999999999}\r\n",
         ParseError{ParseError::Kind::TooBig, "a", "Literal too big"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
            SCOPED_TRACE(chunk);
            auto events = Drain(c.input + "z NOOP\r\n", chunk, limits);
            ASSERT_GE(events.size(), 2u);
            EXPECT_EQ(events.front(), c.first);
            EXPECT_EQ(events.back(), (ParseEvent{Command{"z", "NOOP", {}}}));
        }
    }
}

TEST(CommandParserLimits, OversizedNonSyncLiteralIsFatal) {
    ParserLimits limits;
    limits.max_literal = 4;
    auto events = Drain("a APPEND INBOX {5+}\r\nhello\r\n", 3, limits);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(),
              (ParseEvent{ParseError{ParseError::Kind::Fatal, "a", "Literal too big"}}));
}

TEST(CommandParser, LiteralSplitAcrossManyReadsKeepsEveryByte) {
    std::string payload;
    for (int i = 0; i < 3000; ++i)
        payload += static_cast<char>(i % 256);
    std::string input =
        "p APPEND Box {" + std::to_string(payload.size()) + "+}\r\n" + payload + "\r\n";
    auto events = Drain(input, 333);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (ParseEvent{Command{"p", "APPEND", {A("Box"), Lit(payload)}}}));
}

}  // namespace
}  // namespace gw
