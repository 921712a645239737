// Conversations with Session over a real store, without sockets: written as C:/S: transcripts.
#include "gwserver/session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "gwserver/password.h"
#include "tests/support/temp_dir.h"

namespace gw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class SessionTest : public ::testing::Test {
protected:
    SessionTest() : store(dir / "gw.db") {
        auto tx = store.Write();
        for (auto [login, domain] :
             {std::pair{"alice", "example.com"}, {"bob", "example.com"}, {"carol", "other.org"}}) {
            EXPECT_TRUE(store.AddUser(tx, login, HashPassword("pw", 1000), login, domain));
            EXPECT_TRUE(store.CreateMailbox(tx, store.FindUser(tx, login)->id, "INBOX", {}, {}));
        }
        tx.Commit();
    }

    // Sends one command line (literals written as {n+}) and returns the server's answer.
    std::string C(Session& s, const std::string& line) {
        CommandParser parser;
        parser.Feed(line + "\r\n");
        ParseEvent e = parser.Next();
        auto* cmd = std::get_if<Command>(&e);
        if (!cmd) return "<parse error>";
        std::string out;
        s.Handle(*cmd, out);
        return out;
    }

    std::unique_ptr<Session> LoggedIn(const std::string& login) {
        auto s = std::make_unique<Session>(store, "[test]");
        EXPECT_THAT(C(*s, "l LOGIN " + login + " pw"), HasSubstr("l OK"));
        return s;
    }

    fl::test::TempDir dir;
    Store store;
};

TEST_F(SessionTest, OtherUsersFoldersAppearUnderTheirLoginWithLookupRight) {
    auto alice = LoggedIn("alice");
    auto bob = LoggedIn("bob");
    EXPECT_EQ(C(*alice, "a XGWCREATE Contacts IPF.Contact"), "a OK XGWCREATE completed\r\n");
    EXPECT_EQ(C(*bob, "b XGWLIST \"\" user/*"), "b OK XGWLIST completed\r\n");
    EXPECT_EQ(C(*alice, "a SETACL Contacts bob lr"), "a OK SETACL completed\r\n");
    EXPECT_EQ(C(*bob, "b XGWLIST \"\" *"),
              "* XGWLIST () \"/\" \"INBOX\" NIL\r\n"
              "* XGWLIST (\\Noselect) \"/\" \"user\" NIL\r\n"
              "* XGWLIST (\\Noselect) \"/\" \"user/alice\" NIL\r\n"
              "* XGWLIST () \"/\" \"user/alice/Contacts\" \"IPF.Contact\"\r\n"
              "b OK XGWLIST completed\r\n");
    // A subfolder created by the owner inherits the share.
    C(*alice, "a XGWCREATE Contacts/Work IPF.Contact");
    EXPECT_THAT(C(*bob, "b LIST \"\" user/alice/Contacts/*"),
                HasSubstr("\"user/alice/Contacts/Work\""));
    // Without c on the parent bob may not create there, with it he may.
    EXPECT_THAT(C(*bob, "b CREATE user/alice/Contacts/Bob"), HasSubstr("NO [NOPERM]"));
    C(*alice, "a SETACL Contacts bob +c");
    EXPECT_EQ(C(*bob, "b CREATE user/alice/Contacts/Bob"), "b OK CREATE completed\r\n");
    EXPECT_THAT(C(*alice, "a LIST \"\" Contacts/*"), HasSubstr("\"Contacts/Bob\""));
    EXPECT_THAT(C(*bob, "b CREATE user/nobody/X"), HasSubstr("NO [NOPERM]"));
    EXPECT_THAT(C(*bob, "b RENAME user/alice/Contacts/Bob Mine"), HasSubstr("NO [CANNOT]"));
}

TEST_F(SessionTest, RenameAndDeleteKeepTheHierarchyConsistent) {
    auto alice = LoggedIn("alice");
    C(*alice, "a CREATE P/Q/R");
    EXPECT_THAT(C(*alice, "a RENAME P P/Q/S"), HasSubstr("NO [CANNOT]"));
    EXPECT_THAT(C(*alice, "a RENAME P/Q INBOX"), HasSubstr("NO [CANNOT]"));
    C(*alice, "a CREATE W/Q");
    EXPECT_THAT(C(*alice, "a RENAME P W"), HasSubstr("NO [ALREADYEXISTS]"));
    EXPECT_EQ(C(*alice, "a RENAME P/Q X/Y"), "a OK RENAME completed\r\n");
    EXPECT_EQ(C(*alice, "a LIST \"\" *"),
              "* LIST () \"/\" \"INBOX\"\r\n* LIST () \"/\" \"P\"\r\n* LIST () \"/\" \"W\"\r\n"
              "* LIST () \"/\" \"W/Q\"\r\n* LIST () \"/\" \"X\"\r\n* LIST () \"/\" \"X/Y\"\r\n"
              "* LIST () \"/\" \"X/Y/R\"\r\n"
              "a OK LIST completed\r\n");
    EXPECT_EQ(C(*alice, "a DELETE X"), "a OK DELETE completed\r\n");
    EXPECT_EQ(C(*alice, "a LIST \"\" X*"), "a OK LIST completed\r\n");
    EXPECT_THAT(C(*alice, "a CREATE user/x"), HasSubstr("NO"));
}

TEST_F(SessionTest, OtherSessionsLearnOfChangesAtTheRightMoments) {
    auto a = LoggedIn("alice");
    auto b = LoggedIn("alice");
    for (const char* m : {"one", "two", "three"})
        C(*a, std::string("a APPEND INBOX {3+}\r\n") + std::string(m).substr(0, 3));
    C(*a, "a SELECT INBOX");
    C(*b, "b SELECT INBOX");
    C(*b, "b STORE 2 +FLAGS (\\Deleted)");
    C(*b, "b EXPUNGE");
    C(*b, "b APPEND INBOX {3+}\r\nfou");
    C(*b, "b STORE 1 +FLAGS.SILENT (\\Flagged)");
    // FETCH by number reports new messages and flags but holds the expunge back until NOOP.
    EXPECT_EQ(C(*a, "a FETCH 2 (UID)"),
              "* 2 FETCH (UID 2)\r\n* 1 FETCH (FLAGS (\\Flagged))\r\n* 4 EXISTS\r\n"
              "a OK FETCH completed\r\n");
    EXPECT_EQ(C(*a, "a NOOP"), "* 2 EXPUNGE\r\na OK NOOP completed\r\n");
    EXPECT_EQ(C(*a, "a UID SEARCH ALL"), "* SEARCH 1 3 4\r\na OK UID SEARCH completed\r\n");
    C(*b, "b CLOSE");
    EXPECT_EQ(C(*b, "b DELETE INBOX"), "b NO [CANNOT] INBOX cannot be deleted\r\n");
}

TEST_F(SessionTest, AppendsIntoASelectedMailboxAreReportedWithoutLosingOtherChanges) {
    auto a = LoggedIn("alice");
    auto b = LoggedIn("alice");
    C(*a, "a APPEND INBOX {3+}\r\none");
    C(*a, "a SELECT INBOX");
    C(*b, "b SELECT INBOX");
    // Own appends and another session's, one after the other, each counted once.
    EXPECT_THAT(C(*a, "a APPEND INBOX {3+}\r\ntwo"), StartsWith("* 2 EXISTS\r\na OK [APPENDUID "));
    EXPECT_THAT(C(*b, "b APPEND INBOX {3+}\r\nthr"), StartsWith("* 3 EXISTS\r\nb OK [APPENDUID "));
    EXPECT_EQ(C(*a, "a NOOP"), "* 3 EXISTS\r\na OK NOOP completed\r\n");
    EXPECT_EQ(C(*b, "b NOOP"), "b OK NOOP completed\r\n");
    // A flag change and an expunge between appends still reach the other session.
    C(*b, "b STORE 1 +FLAGS.SILENT (\\Deleted)");
    C(*b, "b EXPUNGE");
    C(*b, "b APPEND INBOX {3+}\r\nfou");
    C(*b, "b STORE 2 +FLAGS.SILENT (\\Flagged)");
    C(*b, "b APPEND INBOX {3+}\r\nfiv");
    EXPECT_EQ(C(*a, "a NOOP"),
              "* 1 EXPUNGE\r\n* 2 FETCH (FLAGS (\\Flagged))\r\n* 4 EXISTS\r\n"
              "a OK NOOP completed\r\n");
    EXPECT_EQ(C(*a, "a UID SEARCH ALL"), "* SEARCH 2 3 4 5\r\na OK UID SEARCH completed\r\n");
    EXPECT_EQ(C(*a, "a NOOP"), "a OK NOOP completed\r\n");
}

TEST(StoreUpgrade, ADatabaseOfTheFirstLayoutKeepsItsMessagesAndTracksChanges) {
    fl::test::TempDir dir;
    const auto file = dir / "old.db";
    {
        Store store(file);
        auto tx = store.Write();
        ASSERT_TRUE(store.AddUser(tx, "alice", HashPassword("pw", 1000), "alice", "example.com"));
        ASSERT_TRUE(store.CreateMailbox(tx, store.FindUser(tx, "alice")->id, "INBOX", {}, {}));
        auto mb = store.FindMailbox(tx, store.FindUser(tx, "alice")->id, "INBOX");
        store.AppendMessage(tx, mb->id, "", {}, "old");
        tx.Commit();
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "ALTER TABLE mailboxes DROP COLUMN changed_modseq; "
                           "PRAGMA user_version = 1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    Store store(file);
    Session a(store, "[test]");
    Session b(store, "[test]");
    for (Session* s : {&a, &b}) {
        std::string out;
        CommandParser parser;
        for (const char* line : {"l LOGIN alice pw\r\n", "s SELECT INBOX\r\n"}) {
            parser.Feed(line);
            ParseEvent e = parser.Next();
            s->Handle(std::get<Command>(e), out);
        }
        EXPECT_THAT(out, HasSubstr("* 1 EXISTS"));
    }
    std::string out;
    CommandParser parser;
    parser.Feed("b STORE 1 +FLAGS.SILENT (\\Flagged)\r\nn NOOP\r\n");
    ParseEvent store_cmd = parser.Next();
    b.Handle(std::get<Command>(store_cmd), out);
    out.clear();
    ParseEvent noop = parser.Next();
    a.Handle(std::get<Command>(noop), out);
    EXPECT_EQ(out, "* 1 FETCH (FLAGS (\\Flagged))\r\nn OK NOOP completed\r\n");
}

TEST_F(SessionTest, DeletingTheMailboxAnotherSessionHasSelectedEndsThatSession) {
    auto a = LoggedIn("alice");
    auto b = LoggedIn("alice");
    C(*a, "a CREATE Box");
    C(*b, "b SELECT Box");
    EXPECT_EQ(C(*a, "a DELETE Box"), "a OK DELETE completed\r\n");
    EXPECT_EQ(C(*b, "b NOOP"), "* BYE The selected mailbox was deleted\r\nb OK NOOP completed\r\n");
}

TEST_F(SessionTest, MessageRightsAreEnforced) {
    auto alice = LoggedIn("alice");
    auto bob = LoggedIn("bob");
    C(*alice, "a CREATE Box");
    C(*alice, "a APPEND Box {1+}\r\nx");
    C(*alice, "a SETACL Box bob lrs");
    EXPECT_THAT(C(*bob, "b SELECT user/alice/Box"), HasSubstr("[READ-WRITE]"));
    EXPECT_EQ(C(*bob, "b STORE 1 +FLAGS (\\Deleted)"), "b NO [NOPERM] Permission denied\r\n");
    EXPECT_EQ(C(*bob, "b STORE 1 +FLAGS (\\Seen)"),
              "* 1 FETCH (FLAGS (\\Seen))\r\nb OK STORE completed\r\n");
    EXPECT_EQ(C(*bob, "b EXPUNGE"), "b NO [NOPERM] Permission denied\r\n");
    EXPECT_THAT(C(*bob, "b COPY 1 user/alice/Box"), HasSubstr("NO [NOPERM]"));
    EXPECT_THAT(C(*bob, "b COPY 1 INBOX"), HasSubstr("OK [COPYUID"));
    // \Seen may be appended with s, \Flagged needs w and is dropped.
    C(*alice, "a SETACL Box bob +i");
    EXPECT_THAT(C(*bob, "b APPEND user/alice/Box (\\Seen \\Flagged) {1+}\r\ny"),
                HasSubstr("* 2 EXISTS\r\n"));
    EXPECT_EQ(C(*bob, "b UID FETCH 2 FLAGS"),
              "* 2 FETCH (UID 2 FLAGS (\\Seen))\r\nb OK UID FETCH completed\r\n");
    C(*alice, "a SETACL Box bob -lrsi");
    EXPECT_EQ(C(*bob, "b STATUS user/alice/Box (MESSAGES)"),
              "b NO [NONEXISTENT] Mailbox does not exist\r\n");
    EXPECT_EQ(C(*bob, "b MYRIGHTS user/alice/Box"),
              "b NO [NONEXISTENT] Mailbox does not exist\r\n");
    EXPECT_EQ(C(*alice, "a GETACL Box"),
              "* ACL \"Box\" alice lrswipcda\r\na OK GETACL completed\r\n");
    EXPECT_THAT(C(*alice, "a SETACL Box -bob r"), HasSubstr("NO [CANNOT]"));
    EXPECT_THAT(C(*alice, "a SETACL Box bob q"), HasSubstr("BAD"));
}

// Each command that needs a right, run by bob on alice's mailboxes: with only the rights needed to
// get there plus its own letter it succeeds, with every letter but its own it fails, so no two
// letters can be mixed up. The owner needs no ACL entry at all. "%" stands for the owner's prefix.
TEST_F(SessionTest, EachCommandNeedsItsOwnRightLetter) {
    struct Case {
        const char* select;  // selected first, or ""
        const char* command;
        const char* base;  // rights needed to reach the command
        char letter;
        const char* success;  // in the answer when the command was allowed
    };
    const Case cases[] = {
        {"", "SELECT %Box", "l", 'r', "b OK"},
        {"", "EXAMINE %Box", "l", 'r', "b OK"},
        {"", "STATUS %Box (MESSAGES)", "l", 'r', "b OK"},
        {"", "LIST \"\" %Box", "", 'l', "* LIST"},
        {"%Box", "STORE 1 +FLAGS (\\Seen)", "lr", 's', "b OK"},
        {"%Box", "STORE 1 -FLAGS (\\Deleted)", "lr", 'd', "b OK"},
        {"%Box", "STORE 1 +FLAGS (\\Flagged)", "lr", 'w', "b OK"},
        {"%Box", "STORE 1 +FLAGS (Custom)", "lr", 'w', "b OK"},
        {"%Box", "EXPUNGE", "lr", 'd', "b OK"},
        {"%Box", "UID EXPUNGE 1", "lr", 'd', "b OK"},
        {"", "APPEND %Box {1+}\r\ny", "l", 'i', "b OK"},
        {"%Box", "COPY 1 %Box/Sub", "lr", 'i', "b OK"},
        {"", "CREATE %Box/New", "l", 'c', "b OK"},
        {"", "DELETE %Box/Sub", "l", 'c', "b OK"},
        {"", "RENAME %Box/Sub %Box/Moved", "l", 'c', "b OK"},
        {"", "GETACL %Box", "l", 'a', "b OK"},
        {"", "SETACL %Box carol r", "l", 'a', "b OK"},
        {"", "DELETEACL %Box carol", "l", 'a', "b OK"},
        {"", "LISTRIGHTS %Box carol", "l", 'a', "b OK"},
    };
    auto named = [](std::string text, const std::string& prefix) {
        for (std::size_t at; (at = text.find('%')) != std::string::npos;)
            text.replace(at, 1, prefix);
        return text;
    };
    // A fresh Box with one \Deleted message and a subfolder; bob and carol get `rights` on both.
    auto reset = [&](const std::string& rights) {
        auto alice = LoggedIn("alice");
        C(*alice, "a DELETE Box");
        EXPECT_EQ(C(*alice, "a CREATE Box/Sub"), "a OK CREATE completed\r\n");
        EXPECT_THAT(C(*alice, "a APPEND Box (\\Deleted) {1+}\r\nx"), HasSubstr("a OK"));
        for (const char* box : {"Box", "Box/Sub"}) {
            C(*alice, std::string("a SETACL ") + box + " carol r");
            if (!rights.empty()) C(*alice, std::string("a SETACL ") + box + " bob " + rights);
        }
    };
    auto run = [&](const Case& c, const std::string& login, const std::string& prefix) {
        auto session = LoggedIn(login);
        if (*c.select) {
            EXPECT_THAT(C(*session, "b SELECT " + named(c.select, prefix)), HasSubstr("b OK"));
        }
        return C(*session, "b " + named(c.command, prefix));
    };
    const std::string all = "lrswipcda";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::string others = all;
        others.erase(others.find(c.letter), 1);
        reset(std::string(c.base) + c.letter);
        EXPECT_THAT(run(c, "bob", "user/alice/"), HasSubstr(c.success));
        reset(others);
        EXPECT_THAT(run(c, "bob", "user/alice/"), Not(HasSubstr(c.success)));
        reset("");
        EXPECT_THAT(run(c, "alice", ""), HasSubstr(c.success));
    }
}

// APPEND and COPY keep a flag only where the appender holds its right; the rest is dropped.
TEST_F(SessionTest, AppendAndCopyKeepOnlyTheFlagsTheirRightsAllow) {
    auto alice = LoggedIn("alice");
    auto bob = LoggedIn("bob");
    C(*alice, "a CREATE Box");
    C(*alice, "a APPEND INBOX {1+}\r\nx");
    C(*alice, "a SETACL INBOX bob lr");
    C(*alice, "a SELECT INBOX");
    struct Case {
        const char* flag;
        char letter;
    };
    for (const Case& c : {Case{"\\Seen", 's'}, Case{"\\Deleted", 'd'}, Case{"\\Flagged", 'w'},
                          Case{"Custom", 'w'}}) {
        SCOPED_TRACE(c.flag);
        C(*alice, std::string("a STORE 1 FLAGS (") + c.flag + ")");
        std::string others = "lrswipcda";
        others.erase(others.find(c.letter), 1);
        for (const std::string& rights : {std::string("lri") + c.letter, others}) {
            SCOPED_TRACE(rights);
            const bool allowed = rights.find(c.letter) != std::string::npos;
            C(*alice, "a SETACL Box bob " + rights);
            C(*bob, "b SELECT user/alice/INBOX");
            EXPECT_THAT(C(*bob, std::string("b APPEND user/alice/Box (") + c.flag + ") {1+}\r\ny"),
                        HasSubstr("b OK"));
            EXPECT_THAT(C(*bob, "b COPY 1 user/alice/Box"), HasSubstr("b OK"));
            C(*alice, "a SELECT Box");
            const std::string flags = C(*alice, "a FETCH 1:* (FLAGS)");
            EXPECT_EQ(flags.find(c.flag) != std::string::npos, allowed) << flags;
            EXPECT_EQ(flags.find(c.flag, flags.find(c.flag) + 1) != std::string::npos, allowed)
                << flags;
            C(*alice, "a STORE 1:* FLAGS (\\Deleted)");
            C(*alice, "a EXPUNGE");
            C(*alice, "a SELECT INBOX");
        }
    }
}

TEST_F(SessionTest, GreetingProofFollowsTheConfiguredTagAndSuffix) {
    auto alice = LoggedIn("alice");
    EXPECT_EQ(C(*alice, "a XGWINIT 1.0 Ab3dEf7hIj9kLm1n"),
              "* XGWINIT \"\" R1dI6T/AVCwAuB6SXWAT72Le\r\na OK XGWINIT completed\r\n");
    {
        auto tx = store.Write();
        store.SetSetting(tx, "proof_tag", "XY");
        store.SetSetting(tx, "proof_suffix", "Suffix123");
        store.SetSetting(tx, "plugin_version", "1.0.7");
        tx.Commit();
    }
    EXPECT_EQ(C(*alice, "a XGWINIT 1.0 c"),
              "* XGWINIT \"1.0.7\" WFlD2q8P+tZCAn9G05LFeotg\r\na OK XGWINIT completed\r\n");
}

TEST_F(SessionTest, FetchSetsSeenOnlyWithoutPeek) {
    auto alice = LoggedIn("alice");
    C(*alice, "a APPEND INBOX {8+}\r\nA: b\r\n\r\n");
    C(*alice, "a SELECT INBOX");
    EXPECT_EQ(C(*alice, "a FETCH 1 BODY.PEEK[HEADER]"),
              "* 1 FETCH (BODY[HEADER] {8}\r\nA: b\r\n\r\n)\r\na OK FETCH completed\r\n");
    EXPECT_EQ(C(*alice, "a FETCH 1 RFC822.TEXT"),
              "* 1 FETCH (RFC822.TEXT {0}\r\n FLAGS (\\Seen))\r\na OK FETCH completed\r\n");
    C(*alice, "a EXAMINE INBOX");
    EXPECT_THAT(C(*alice, "a STORE 1 -FLAGS (\\Seen)"), HasSubstr("NO"));
    EXPECT_THAT(C(*alice, "a FETCH 1 FAST"), Not(HasSubstr("BAD")));
}

// What the connection offers decides the capabilities: STARTTLS while TLS could start, and
// LOGINDISABLED (with LOGIN refused) on a clear connection from another machine.
TEST_F(SessionTest, TransportDecidesStartTlsAndLoginDisabled) {
    const struct {
        const char* name;
        Session::Link link;
        bool starttls;
        bool login;
    } cases[] = {
        {"loopback without a certificate", {false, false, true}, false, true},
        {"loopback with a certificate", {false, true, true}, true, true},
        {"remote in clear", {false, true, false}, true, false},
        {"remote without a certificate", {false, false, false}, false, false},
        {"remote over TLS", {true, false, false}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(store, "[test]");
        s.SetLink(c.link);
        const std::string greeting = s.Greeting();
        EXPECT_EQ(greeting.find(" STARTTLS") != std::string::npos, c.starttls) << greeting;
        EXPECT_EQ(greeting.find(" LOGINDISABLED") != std::string::npos, !c.login) << greeting;
        EXPECT_EQ(C(s, "c CAPABILITY").find(" LOGINDISABLED") != std::string::npos, !c.login);
        const std::string login = C(s, "l LOGIN alice pw");
        if (c.login) {
            EXPECT_THAT(login, HasSubstr("l OK"));
        } else {
            EXPECT_EQ(login,
                      "l NO [PRIVACYREQUIRED] LOGIN needs TLS on this connection (STARTTLS)\r\n");
        }
    }
    Session s(store, "[test]");
    s.SetLink({false, true, false});
    EXPECT_EQ(C(s, "t STARTTLS"), "t OK Begin TLS negotiation now\r\n");
    s.SetLink({true, false, false});
    EXPECT_EQ(C(s, "t STARTTLS"), "t BAD STARTTLS not available\r\n");
}

// No second spelling of a mailbox reaches past the ACLs: "." and ".." components name nothing,
// and "user/<own login>/X" is the owner's own X.
TEST_F(SessionTest, NamesWithDotComponentsOrOwnPrefixBypassNothing) {
    auto alice = LoggedIn("alice");
    auto bob = LoggedIn("bob");
    EXPECT_EQ(C(*alice, "a CREATE Private"), "a OK CREATE completed\r\n");
    for (const char* name : {"Foo/../Bar", "./X", "X/.", "X//Y"}) {
        SCOPED_TRACE(name);
        EXPECT_THAT(C(*alice, std::string("a CREATE \"") + name + "\""),
                    HasSubstr("NO [CANNOT] Invalid mailbox name"));
    }
    // Bob reaches alice's folder through neither a climbing name nor alice's prefix.
    for (const char* name : {"user/alice/Private", "INBOX/../user/alice/Private",
                             "user/bob/../alice/Private", "user/alice/./Private"}) {
        SCOPED_TRACE(name);
        EXPECT_THAT(C(*bob, std::string("b SELECT \"") + name + "\""), HasSubstr("b NO"));
    }
    EXPECT_THAT(C(*alice, "a SELECT user/alice/Private"), HasSubstr("a OK"));
    EXPECT_EQ(C(*alice, "a LIST \"\" *"),
              "* LIST () \"/\" \"INBOX\"\r\n"
              "* LIST () \"/\" \"Private\"\r\n"
              "a OK LIST completed\r\n");
}

}  // namespace
}  // namespace gw
