#include "platform/cclient/response_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cclient {
namespace {

using namespace std::string_literals;

// Feeds `input` in pieces cut at `cuts` and returns the one response it holds, or the error.
struct Outcome {
    bool ok = false;
    Response response;
    std::string error;
    size_t used = 0;  // bytes taken for the response
};

Outcome FeedPieces(const std::string& input, const std::vector<size_t>& cuts,
                   ParserLimits limits = {}) {
    ResponseParser parser(limits);
    Outcome out;
    size_t start = 0;
    std::vector<size_t> ends = cuts;
    ends.push_back(input.size());
    for (size_t end : ends) {
        std::string_view piece(input.data() + start, end - start);
        while (!piece.empty()) {
            size_t consumed = 0;
            const auto step = parser.Feed(piece, consumed);
            out.used += consumed;
            piece.remove_prefix(consumed);
            if (step == ResponseParser::Step::Complete) {
                out.ok = true;
                out.response = parser.Take();
                return out;
            }
            if (step == ResponseParser::Step::Error) {
                out.error = parser.error();
                return out;
            }
            EXPECT_TRUE(piece.empty()) << "NeedMore must take everything it was given";
        }
        start = end;
    }
    out.error = "need more";
    return out;
}

Outcome FeedWhole(const std::string& input, ParserLimits limits = {}) {
    return FeedPieces(input, {}, limits);
}

Outcome FeedBytewise(const std::string& input) {
    std::vector<size_t> cuts;
    for (size_t i = 1; i < input.size(); ++i)
        cuts.push_back(i);
    return FeedPieces(input, cuts);
}

Response Status(Response::Kind kind, std::string tag, ResponseStatus status,
                std::vector<Value> code, std::string text) {
    Response r;
    r.kind = kind;
    r.tag = std::move(tag);
    r.status = status;
    r.code = std::move(code);
    r.text = std::move(text);
    return r;
}

Response Data(std::vector<Value> data) {
    Response r;
    r.data = std::move(data);
    return r;
}

Response Continuation(std::string text) {
    Response r;
    r.kind = Response::Kind::Continuation;
    r.text = std::move(text);
    return r;
}

constexpr auto kUntagged = Response::Kind::Untagged;
constexpr auto kTagged = Response::Kind::Tagged;

struct GoodCase {
    std::string wire;
    Response expected;
};

std::vector<GoodCase> GoodCases() {
    return {
        {"* OK [CAPABILITY IMAP4rev1 LITERAL+] ready\r\n",
         Status(kUntagged, "", ResponseStatus::Ok,
                {Atom("CAPABILITY"), Atom("IMAP4rev1"), Atom("LITERAL+")}, "ready")},
        {"A0001 OK [APPENDUID 38505 3955] APPEND completed\r\n",
         Status(kTagged, "A0001", ResponseStatus::Ok,
                {Atom("APPENDUID"), Atom("38505"), Atom("3955")}, "APPEND completed")},
        {"a1 no [TRYCREATE] Mailbox doesn't exist: \"foo\" (0.001 secs).\r\n",
         Status(kTagged, "a1", ResponseStatus::No, {Atom("TRYCREATE")},
                "Mailbox doesn't exist: \"foo\" (0.001 secs).")},
        {"A2 BAD\r\n", Status(kTagged, "A2", ResponseStatus::Bad, {}, "")},
        {"* OK [PERMANENTFLAGS (\\Seen \\*)] Flags permitted.\r\n",
         Status(kUntagged, "", ResponseStatus::Ok,
                {Atom("PERMANENTFLAGS"), List({Atom("\\Seen"), Atom("\\*")})}, "Flags permitted.")},
        {"* OK [ALERT]\r\n", Status(kUntagged, "", ResponseStatus::Ok, {Atom("ALERT")}, "")},
        // A bracket that never closes is part of the text.
        {"* OK [unterminated code\r\n",
         Status(kUntagged, "", ResponseStatus::Ok, {}, "[unterminated code")},
        {"* BYE Server shutting down\r\n",
         Status(kUntagged, "", ResponseStatus::Bye, {}, "Server shutting down")},
        {"* PREAUTH  two blanks\r\n",
         Status(kUntagged, "", ResponseStatus::Preauth, {}, " two blanks")},
        {"+ Ready for literal data\r\n", Continuation("Ready for literal data")},
        {"+\r\n", Continuation("")},
        {"* 1 EXISTS\n", Data({Atom("1"), Atom("EXISTS")})},  // a bare LF ends the line too
        {"* SEARCH\r\n", Data({Atom("SEARCH")})},
        {"* CAPABILITY IMAP4rev1 AUTH=PLAIN XGROUPWARE\r\n",
         Data({Atom("CAPABILITY"), Atom("IMAP4rev1"), Atom("AUTH=PLAIN"), Atom("XGROUPWARE")})},
        {"* 12 FETCH (UID 42 FLAGS (\\Seen \\Deleted) BODY[] {5}\r\nhello)\r\n",
         Data({Atom("12"), Atom("FETCH"),
               List({Atom("UID"), Atom("42"), Atom("FLAGS"),
                     List({Atom("\\Seen"), Atom("\\Deleted")}), Atom("BODY[]"),
                     Literal("hello")})})},
        // Brackets keep blanks and parentheses inside one atom; a literal may hold CR LF.
        {"* 3 FETCH (BODY[HEADER.FIELDS (FROM TO)] {4}\r\nab\r\n)\r\n",
         Data({Atom("3"), Atom("FETCH"),
               List({Atom("BODY[HEADER.FIELDS (FROM TO)]"), Literal("ab\r\n")})})},
        {"* 1 FETCH (BODY[]<0> {1}\r\nx)\r\n",
         Data({Atom("1"), Atom("FETCH"), List({Atom("BODY[]<0>"), Literal("x")})})},
        {"* LIST (\\HasNoChildren) \".\" \"Foo &- bar\"\r\n",
         Data({Atom("LIST"), List({Atom("\\HasNoChildren")}), Quoted("."), Quoted("Foo &- bar")})},
        {"* XGWLIST () NIL INBOX nil\r\n",
         Data({Atom("XGWLIST"), List({}), Nil(), Atom("INBOX"), Nil()})},
        {"* XGWUSER \"a\\\"b\" \"c\\\\d\"\r\n",
         Data({Atom("XGWUSER"), Quoted("a\"b"), Quoted("c\\d")})},
        {"* XSWAPLET {3}\r\n\x01\0\x02 {0}\r\n\r\n"s,
         Data({Atom("XSWAPLET"), Literal("\x01\0\x02"s), Literal("")})},
        {"* 1 FETCH (BINARY[1] ~{3}\r\nabc)\r\n",
         Data({Atom("1"), Atom("FETCH"), List({Atom("BINARY[1]"), Literal("abc")})})},
        {"* X ~tilde\r\n", Data({Atom("X"), Atom("~tilde")})},
        {"* ACL \"Caf\xc3\xa9\" anyone lr\r\n",
         Data({Atom("ACL"), Quoted("Caf\xc3\xa9"), Atom("anyone"), Atom("lr")})},
    };
}

TEST(ResponseParser, TokenizesResponsesHoweverTheBytesArrive) {
    for (const GoodCase& c : GoodCases()) {
        SCOPED_TRACE(Dump(c.expected));
        const Outcome whole = FeedWhole(c.wire);
        ASSERT_TRUE(whole.ok) << whole.error;
        EXPECT_EQ(whole.response, c.expected) << Dump(whole.response);
        EXPECT_EQ(whole.used, c.wire.size());

        const Outcome bytes = FeedBytewise(c.wire);
        ASSERT_TRUE(bytes.ok) << bytes.error;
        EXPECT_EQ(bytes.response, c.expected);

        for (size_t cut = 1; cut < c.wire.size(); ++cut) {
            const Outcome split = FeedPieces(c.wire, {cut});
            ASSERT_TRUE(split.ok) << "cut at " << cut << ": " << split.error;
            EXPECT_EQ(split.response, c.expected) << "cut at " << cut;
        }
    }
}

TEST(ResponseParser, WireFormTokenizesToTheSameResponse) {
    for (const GoodCase& c : GoodCases()) {
        SCOPED_TRACE(Dump(c.expected));
        const std::string wire = ToWire(c.expected);
        const Outcome again = FeedWhole(wire);
        ASSERT_TRUE(again.ok) << again.error << " in " << wire;
        EXPECT_EQ(again.response, c.expected);
    }
}

TEST(ResponseParser, StopsAtTheEndOfEachResponse) {
    const std::string input = "* 2 EXISTS\r\n* 1 FETCH (BODY[] {3}\r\n\r\n\r)\r\nA1 OK done\r\n";
    ResponseParser parser;
    std::vector<Response> got;
    std::string_view rest = input;
    while (!rest.empty()) {
        size_t consumed = 0;
        const auto step = parser.Feed(rest, consumed);
        rest.remove_prefix(consumed);
        ASSERT_NE(step, ResponseParser::Step::Error) << parser.error();
        if (step == ResponseParser::Step::Complete) got.push_back(parser.Take());
    }
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], Data({Atom("2"), Atom("EXISTS")}));
    EXPECT_EQ(got[1], Data({Atom("1"), Atom("FETCH"), List({Atom("BODY[]"), Literal("\r\n\r")})}));
    EXPECT_EQ(got[2], Status(kTagged, "A1", ResponseStatus::Ok, {}, "done"));
}

TEST(ResponseParser, ReportsMalformedResponses) {
    const struct {
        std::string wire;
        std::string error;
    } cases[] = {
        {"* 1 FETCH (UID 1\r\n", "list not closed at the end of the line"},
        {"* OK\rX", "CR not followed by LF"},
        {"* X\rX", "CR not followed by LF"},
        {"* \"abc\r\n", "quoted string not closed at the end of the line"},
        {"* \"a\0\"\r\n"s, "NUL in a quoted string"},
        {"* OK a\0b\r\n"s, "NUL in response text"},
        {"* a\x01"
         "b\r\n",
         "unexpected control character 0x01"},
        {"* X {12a}\r\n", "malformed literal size"},
        {"* X {}\r\n", "malformed literal size"},
        {"* X {3} \r\nabc\r\n", "literal size not followed by the end of the line"},
        {"* )\r\n", "unexpected \")\""},
        {"A1 FOO\r\n", "tagged response without OK, NO or BAD"},
        {"A1\r\n", "tagged response without OK, NO or BAD"},
        {"A1 BYE gone\r\n", "tagged response without OK, NO or BAD"},
        {"*\r\n", "empty response"},
        {"(a) b\r\n", "response does not begin with a tag"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire);
        const Outcome whole = FeedWhole(c.wire);
        EXPECT_FALSE(whole.ok);
        EXPECT_EQ(whole.error, c.error);
        EXPECT_EQ(FeedBytewise(c.wire).error, c.error);
    }
}

TEST(ResponseParser, EnforcesItsLimits) {
    ParserLimits small;
    small.max_line = 20;
    small.max_literal = 10;
    small.max_depth = 2;
    small.max_items = 5;
    const struct {
        std::string wire;
        bool ok;
        std::string error;
    } cases[] = {
        {"* OK 123456789012345\r\n", false, "response longer than 20 bytes"},
        {"* OK 12345678901\r\n", true, ""},
        {"* X {10}\r\n0123456789\r\n", true, ""},  // literal bytes are not line bytes
        {"* X ((a))\r\n", true, ""},
        {"* X (((a)))\r\n", false, "lists nested more than 2 deep"},
        {"* a b c d\r\n", true, ""},
        {"* a b c d e\r\n", false, "more than 5 values in one response"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire);
        const Outcome out = FeedWhole(c.wire, small);
        EXPECT_EQ(out.ok, c.ok) << out.error;
        EXPECT_EQ(out.error, c.error);
    }

    // A literal over the limit is read past and dropped, not held: the response stays readable
    // and says how large the piece was. Bytewise, so the drop resumes across pieces.
    ParserLimits ten;
    ten.max_literal = 10;
    const struct {
        std::string wire;
        std::vector<Value> data;
    } dropped[] = {
        {"* X {11}\r\n01234567890\r\n", {Atom("X"), DroppedLiteral(11)}},
        {"* 1 FETCH (BODY[] {12}\r\n0123456789\r\n UID 4)\r\n",
         {Atom("1"), Atom("FETCH"),
          List({Atom("BODY[]"), DroppedLiteral(12), Atom("UID"), Atom("4")})}},
        // The dropped bytes are never looked at: lines and lists in them end nothing.
        {"* X {11+}\r\n(\r\n)\r\n* 1 x\r\n", {Atom("X"), DroppedLiteral(11)}},
    };
    for (const auto& c : dropped) {
        SCOPED_TRACE(c.wire);
        std::vector<size_t> cuts;
        for (size_t i = 1; i < c.wire.size(); ++i)
            cuts.push_back(i);
        for (const Outcome& out : {FeedWhole(c.wire, ten), FeedPieces(c.wire, cuts, ten)}) {
            ASSERT_TRUE(out.ok) << out.error;
            EXPECT_EQ(out.response.data, c.data) << Dump(out.response);
            EXPECT_EQ(out.used, c.wire.size());
        }
    }

    ParserLimits unlimited;
    unlimited.max_literal = SIZE_MAX;
    EXPECT_EQ(FeedWhole("* X {99999999999999999999999}\r\n", unlimited).error,
              "literal size overflows");
}

TEST(ResponseParser, RefusesInputAfterAnErrorUntilReset) {
    ResponseParser parser;
    size_t consumed = 0;
    ASSERT_EQ(parser.Feed("* )\r\n", consumed), ResponseParser::Step::Error);
    EXPECT_EQ(parser.Feed("* 1 EXISTS\r\n", consumed), ResponseParser::Step::Error);
    EXPECT_EQ(consumed, 0u);
    parser.Reset();
    ASSERT_EQ(parser.Feed("* 1 EXISTS\r\n", consumed), ResponseParser::Step::Complete);
    EXPECT_EQ(parser.Take(), Data({Atom("1"), Atom("EXISTS")}));
}

TEST(ResponseParser, HugeLiteralArrivesInPieces) {
    const std::string body(3 * 1024 * 1024 + 17, 'x');
    const std::string wire =
        "* 7 FETCH (BODY[] {" + std::to_string(body.size()) + "}\r\n" + body + ")\r\n";
    std::vector<size_t> cuts;
    for (size_t at = 1000; at < wire.size(); at += 65536)
        cuts.push_back(at);
    const Outcome out = FeedPieces(wire, cuts);
    ASSERT_TRUE(out.ok) << out.error;
    ASSERT_EQ(out.response.data.size(), 3u);
    EXPECT_EQ(out.response.data[2].items.at(1).text, body);
}

TEST(ResponseText, SplitsCodeFromText) {
    const struct {
        std::string raw;
        std::vector<Value> code;
        std::string text;
    } cases[] = {
        {"[UIDNEXT 7] Predicted", {Atom("UIDNEXT"), Atom("7")}, "Predicted"},
        {"[BADCHARSET (UTF-8 \"x y\")] no",
         {Atom("BADCHARSET"), List({Atom("UTF-8"), Quoted("x y")})},
         "no"},
        {"[READ-WRITE]", {Atom("READ-WRITE")}, ""},
        {"[] empty", {}, "[] empty"},
        {"[\"quoted\"] first", {}, "[\"quoted\"] first"},
        {"[A (B] C", {}, "[A (B] C"},
        {"plain [not a code]", {}, "plain [not a code]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        std::vector<Value> code;
        std::string text;
        SplitResponseText(c.raw, code, text);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(text, c.text);
    }
}

}  // namespace
}  // namespace cclient
