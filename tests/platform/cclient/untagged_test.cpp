#include "platform/cclient/untagged.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cclient/response_parser.h"

namespace cclient {
namespace {

Response Tokenize(const std::string& wire) {
    ResponseParser parser;
    size_t consumed = 0;
    EXPECT_EQ(parser.Feed(wire, consumed), ResponseParser::Step::Complete) << parser.error();
    return parser.Take();
}

FetchData Fetch(uint32_t number, std::optional<uint32_t> uid,
                std::optional<std::vector<std::string>> flags,
                std::vector<FetchData::Section> sections = {}) {
    FetchData f;
    f.number = number;
    f.uid = uid;
    f.flags = std::move(flags);
    f.sections = std::move(sections);
    return f;
}

TEST(Untagged, DecodesTheResponsesTheLibraryUses) {
    const struct {
        std::string wire;
        Untagged expected;
    } cases[] = {
        {"* OK [UIDVALIDITY 1797170101] UIDs valid\r\n",
         StatusData{ResponseStatus::Ok, {Atom("UIDVALIDITY"), Atom("1797170101")}, "UIDs valid"}},
        {"* CAPABILITY IMAP4rev1 ACL UIDPLUS\r\n", CapabilityData{{"IMAP4rev1", "ACL", "UIDPLUS"}}},
        {"* 4294967295 EXISTS\r\n", ExistsData{4294967295u}},
        {"* 0 RECENT\r\n", RecentData{0}},
        {"* 3 EXPUNGE\r\n", ExpungeData{3}},
        {"* 2 FETCH (UID 17 FLAGS (\\Seen \\Deleted))\r\n",
         Fetch(2, 17, std::vector<std::string>{"\\Seen", "\\Deleted"})},
        {"* 2 FETCH (FLAGS ())\r\n", Fetch(2, std::nullopt, std::vector<std::string>{})},
        {"* 5 FETCH (uid 9 body[] {2}\r\nhi INTERNALDATE \"x\" RFC822.SIZE 2)\r\n",
         [] {
             FetchData f = Fetch(5, 9, std::nullopt, {{"BODY[]", "hi"}});
             f.size = 2;
             return f;
         }()},
        {"* 6 FETCH (BODY[1] NIL)\r\n",
         Fetch(6, std::nullopt, std::nullopt, {{"BODY[1]", std::nullopt}})},
        {"* FLAGS (\\Answered \\Seen)\r\n", FlagsData{{"\\Answered", "\\Seen"}}},
        {"* LIST (\\HasNoChildren) \"/\" \"Foo &- bar\"\r\n",
         ListData{false, {"\\HasNoChildren"}, '/', "Foo &- bar"}},
        {"* LSUB () NIL INBOX\r\n", ListData{true, {}, '\0', "INBOX"}},
        {"* LIST () \".\" NIL\r\n", ListData{false, {}, '.', "NIL"}},
        {"* XGWLIST (\\Noselect) \"/\" user NIL\r\n",
         GwListData{{"\\Noselect"}, '/', "user", std::nullopt}},
        {"* XGWLIST () \"/\" Contacts IPF.Contact\r\n",
         GwListData{{}, '/', "Contacts", "IPF.Contact"}},
        {"* ACL INBOX alice lrswipcda bob lr\r\n",
         AclData{"INBOX", {{"alice", "lrswipcda"}, {"bob", "lr"}}}},
        {"* ACL \"Shared\"\r\n", AclData{"Shared", {}}},
        {"* MYRIGHTS INBOX \"\"\r\n", MyRightsData{"INBOX", ""}},
        {"* STATUS INBOX (messages 3 UIDNEXT 9)\r\n",
         MailboxStatusData{"INBOX", {{"MESSAGES", 3}, {"UIDNEXT", 9}}}},
        {"* XGWINIT \"1.0.7\" R1dhYmNk\r\n", GwInitData{"1.0.7", "R1dhYmNk"}},
        {"* XGWINIT NIL R1c=\r\n", GwInitData{"", "R1c="}},
        {"* XGWUSER anyone \"All users\"\r\n", GwUserData{"anyone", "All users"}},
        {"* XSWAPLET {3}\r\nEXE {2}\r\nSG\r\n", SwapletData{"EXE", "SG"}},
        {"* SEARCH 2 84 882\r\n", SearchData{{2, 84, 882}}},
        {"* NAMESPACE ((\"\" \"/\")) NIL NIL\r\n",
         OtherData{{Atom("NAMESPACE"), List({List({Quoted(""), Quoted("/")})}), Nil(), Nil()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire);
        auto decoded = DecodeUntagged(Tokenize(c.wire));
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(decoded.value(), c.expected) << Dump(decoded.value());
    }
}

TEST(Untagged, NamesTheResponseItCannotDecode) {
    const struct {
        std::string wire;
        std::string error;
    } cases[] = {
        {"* 1 FETCH UID\r\n", "malformed FETCH response"},
        {"* 1 FETCH (UID)\r\n", "malformed FETCH response"},
        {"* 1 FETCH (UID 4294967296)\r\n", "malformed FETCH response"},
        {"* 1 FETCH (FLAGS (\"x\"))\r\n", "malformed FETCH response"},
        {"* 0 EXPUNGE\r\n", "malformed EXPUNGE response"},
        {"* LIST () \"/\"\r\n", "malformed LIST response"},
        {"* XGWLIST () \"/\" INBOX\r\n", "malformed XGWLIST response"},
        {"* ACL INBOX alice\r\n", "malformed ACL response"},
        {"* MYRIGHTS INBOX\r\n", "malformed MYRIGHTS response"},
        {"* STATUS INBOX (MESSAGES x)\r\n", "malformed STATUS response"},
        {"* XGWINIT 1.0\r\n", "malformed XGWINIT response"},
        {"* XSWAPLET EXE SIG\r\n", "malformed XSWAPLET response"},
        {"* SEARCH 1 x\r\n", "malformed SEARCH response"},
        {"* CAPABILITY (IMAP4rev1)\r\n", "malformed CAPABILITY response"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire);
        auto decoded = DecodeUntagged(Tokenize(c.wire));
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error(), c.error);
    }
}

// A literal dropped for its size is a message too large to fetch when it is a FETCH section, and
// makes any other response unusable (a mailbox name or an installer cannot be guessed).
TEST(Untagged, KeepsADroppedLiteralOnlyAsTheSizeOfAFetchSection) {
    Response fetch;
    fetch.data = {Atom("3"), Atom("FETCH"),
                  List({Atom("UID"), Atom("9"), Atom("BODY[]"), DroppedLiteral(70000000),
                        Atom("ENVELOPE"), List({DroppedLiteral(80000000)})})};
    auto decoded = DecodeUntagged(fetch);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    FetchData expected = Fetch(3, 9, std::nullopt, {{"BODY[]", std::string(), 70000000}});
    EXPECT_EQ(std::get<FetchData>(decoded.value()), expected);

    const struct {
        std::vector<Value> data;
        std::string error;
    } refused[] = {
        {{Atom("LIST"), List({}), Quoted("/"), DroppedLiteral(99)},
         "LIST response with a literal over the size limit"},
        {{Atom("XSWAPLET"), DroppedLiteral(99), Quoted("sig")},
         "XSWAPLET response with a literal over the size limit"},
        {{Atom("4"), Atom("XFOO"), List({DroppedLiteral(99)})},
         "XFOO response with a literal over the size limit"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.error);
        Response r;
        r.data = c.data;
        auto out = DecodeUntagged(r);
        ASSERT_FALSE(out.ok());
        EXPECT_EQ(out.error(), c.error);
    }
}

}  // namespace
}  // namespace cclient
