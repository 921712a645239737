// A server that misbehaves on purpose: every misbehaviour ends in a clear error (or is ignored
// with a note), never in a crash, and the memory the client uses stays bounded.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "platform/cclient/cclient.h"
#include "tests/platform/cclient/fake_server.h"
#include "tests/platform/cclient/recorder.h"

namespace cclient::test {
namespace {

using Lines = std::vector<std::string>;

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

long PeakRssKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

const std::string kCaps = "IMAP4rev1 UIDPLUS XGROUPWARE";
const Lines kOpen = {"S: * OK [CAPABILITY " + kCaps + "] hostile",
                     "C: {tag} LOGIN \"alice\" \"secret\"",
                     "S: {tag} OK [CAPABILITY " + kCaps + "] in",
                     "C: {tag} SELECT \"INBOX\"",
                     "S: * 2 EXISTS",
                     "S: * OK [UIDVALIDITY 77] ok",
                     "S: {tag} OK [READ-WRITE] done"};

Lines With(Lines head, const Lines& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

enum class Call { Open, Fetch, Append, List, Flags };

TEST(CclientHostileServer, EveryMisbehaviourEndsInAClearError) {
    const std::string deep(10000, '(');
    const std::string endless(2 << 20, 'x');
    const std::string logout_ok = "S: {tag} OK bye";
    const struct {
        const char* name;
        Call call;
        Lines script;
        Lines errors;        // MM_LOG errors, with {peer}
        std::string events;  // what reached the callbacks, joined by "|"
    } cases[] = {
        {"a literal announced as 2 GB",
         Call::Fetch,
         With(kOpen, {"C: {tag} UID FETCH 1 BODY.PEEK[]", "S: * 1 FETCH (UID 1 BODY[] {2147483648}",
                      "HANG"}),
         // Over the limit, the literal is read past rather than held, and only the command's
         // deadline ends the wait for 2 GB that never come.
         {"Server {peer} did not complete UID FETCH within 2 seconds (it was sending a literal of "
          "2147483648 bytes)"},
         ""},
        {"an endless line without CRLF",
         Call::Fetch,
         With(kOpen, {"C: {tag} UID FETCH 1 BODY.PEEK[]", "S! * 1 FETCH (UID 1 BODY[] \"" + endless,
                      "HANG"}),
         {"Unreadable answer from {peer}: response longer than 1048576 bytes"},
         ""},
        {"4000000000 EXISTS",
         Call::Flags,
         With(kOpen,
              {"C: {tag} UID FETCH 1:* (UID FLAGS)", "S: * 4000000000 EXISTS",
               "S: * 1 FETCH (UID 10 FLAGS ())", "S: {tag} OK done", "C: {tag} LOGOUT", logout_ok}),
         {},
         "exists 4000000000"},
        {"APPENDUID with UID 0",
         Call::Append,
         With(kOpen, {"C: {tag} APPEND \"INBOX\" {3}", "S: + go", "R: x\r\n",
                      "C: ", "S: {tag} OK [APPENDUID 77 0] done", "C: {tag} LOGOUT", logout_ok}),
         {"Server {peer} did not report the UID of the appended message"},
         ""},
        {"APPENDUID with a foreign UIDVALIDITY",
         Call::Append,
         With(kOpen, {"C: {tag} APPEND \"INBOX\" {3}", "S: + go", "R: x\r\n",
                      "C: ", "S: {tag} OK [APPENDUID 78 5] done", "C: {tag} LOGOUT", logout_ok}),
         {"Server {peer} reported the appended message under UIDVALIDITY 78, not the folder's 77"},
         ""},
        {"names that climb, and names with NUL or control characters",
         Call::List,
         With(kOpen, {"C: {tag} LIST \"\" \"*\"", "S: * LIST () \"/\" \"../../etc\"",
                      "S: * LIST () \"/\" \"a/../../b\"",
                      "S: * LIST () \"/\" {3}\r\na" + std::string(1, '\0') + "b",
                      "S: * LIST () \"/\" \"bell\x07\"", "S: {tag} OK done", "C: {tag} LOGOUT",
                      logout_ok}),
         {},
         // Names with NUL or control characters are dropped (with a warning); the others are
         // handed on as the server wrote them, and the plug-in judges them as paths.
         "list / ../../etc 0x0|list / a/../../b 0x0"},
        {"nesting 10,000 deep",
         Call::Fetch,
         With(kOpen, {"C: {tag} UID FETCH 1 BODY.PEEK[]", "S: * 1 FETCH " + deep, "HANG"}),
         {"Unreadable answer from {peer}: lists nested more than 32 deep"},
         ""},
        {"a broken BODYSTRUCTURE",
         Call::Fetch,
         With(kOpen, {"C: {tag} UID FETCH 1 BODY.PEEK[]",
                      "S: * 1 FETCH (UID 1 BODYSTRUCTURE (\"text\" NIL 12 ((( \"x\"))",
                      "S: {tag} OK done", "C: {tag} LOGOUT", logout_ok}),
         {"Unreadable answer from {peer}: list not closed at the end of the line"},
         ""},
        {"a byte a second",
         Call::Open,
         {"DRIP: * OK [CAPABILITY IMAP4rev1] a very slow greeting that never ends"},
         {"Server {peer} did not complete its greeting within 2 seconds"},
         ""},
        {"the connection closed in the middle of a literal",
         Call::Fetch,
         With(kOpen, {"C: {tag} UID FETCH 1 BODY.PEEK[]",
                      "S! * 1 FETCH (UID 1 BODY[] {100}\r\nhalf", "CLOSE"}),
         {"Connection to {peer} closed by the server"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallRecorder();
        mail_parameters(nullptr, SET_COMMANDTIMEOUT, reinterpret_cast<void*>(2L));
        mail_parameters(nullptr, SET_READTIMEOUT, reinterpret_cast<void*>(10L));
        FakeServer server(c.script);
        const std::string spec = server.Spec("INBOX");
        CCSTREAM* stream = mail_open(nullptr, spec.c_str(), 0);
        std::string events;
        if (stream != nullptr) {
            Recorded().events.clear();
            switch (c.call) {
                case Call::Open:
                    break;
                case Call::Fetch:
                    EXPECT_EQ(mail_fetch_body(stream, 1, nullptr, nullptr, FT_UID | FT_PEEK),
                              nullptr);
                    break;
                case Call::Append:
                    EXPECT_EQ(mail_append_put(stream, "INBOX", nullptr, nullptr, "x\r\n", 3), 0u);
                    break;
                case Call::List:
                    EXPECT_EQ(mail_list(stream, "", "*"), 1);
                    break;
                case Call::Flags:
                    EXPECT_EQ(mail_fetch_flags(stream, "1:*", ST_UID), 1);
                    EXPECT_EQ(mail_elt(stream, 1)->uid, 10u);
                    EXPECT_EQ(mail_elt(stream, 3999999999u)->uid, 0u);
                    break;
            }
            for (const std::string& e : Recorded().events) {
                if (!events.empty()) events += "|";
                events += e;
            }
            mail_close_full(stream, 0);
        }
        Lines errors;
        for (const std::string& e : Recorded().errors) {
            errors.push_back(Replace(
                Replace(e, server.peer(), "{peer}"),
                "{127.0.0.1:" + std::to_string(server.port()) + "/imap/user=\"alice\"}INBOX",
                "{mailbox}"));
        }
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(events, c.events);
        server.Finish();
    }
    // Nothing above was held in memory: no 2 GB literal, no 4 billion messages.
    EXPECT_LT(PeakRssKiB(), 256 * 1024);
}

// The bound on one whole response: a literal under the limit cannot be followed by more.
TEST(CclientHostileServer, OneResponseIsBoundedInTotal) {
    InstallRecorder();
    constexpr long kLimit = 100000;
    mail_parameters(nullptr, SET_MAXLITERAL, reinterpret_cast<void*>(kLimit));
    // Each literal is within the limit; twelve of them are more than one response may hold.
    std::string response = "* 1 FETCH (UID 1";
    for (int i = 1; i <= 12; ++i)
        response += " BODY[" + std::to_string(i) + "] {100000}\r\n" + std::string(100000, 'b');
    FakeServer server(With(kOpen, {"C: {tag} UID FETCH 1 BODY.PEEK[]", "S! " + response, "HANG"}));
    CCSTREAM* stream = mail_open(nullptr, server.Spec("INBOX").c_str(), 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(mail_fetch_body(stream, 1, nullptr, nullptr, FT_UID | FT_PEEK), nullptr);
    mail_close_full(stream, 0);
    EXPECT_EQ(Recorded().errors,
              Lines{"Unreadable answer from " + server.peer() + ": response of more than " +
                    std::to_string(kLimit + (1 << 20)) + " bytes"});
}

// A message over the literal limit costs that message, not the connection: its bytes are read past,
// the fetch fails naming it, and the next message comes over the same connection.
TEST(CclientHostileServer, AMessageOverTheLimitIsSkippedAndTheConnectionStays) {
    InstallRecorder();
    mail_parameters(nullptr, SET_MAXLITERAL, reinterpret_cast<void*>(1000L));
    // The oversized body holds what would look like a completion and more responses if it were
    // read.
    const std::string oversized = "A0003 OK fooled\r\n* 9 EXISTS\r\n" + std::string(4000, 'x');
    FakeServer server(With(
        kOpen,
        {"C: {tag} UID FETCH 1 BODY.PEEK[]",
         "S! * 1 FETCH (UID 1 BODY[] {" + std::to_string(oversized.size()) + "}\r\n" + oversized +
             ")\r\n",
         "S: {tag} OK done", "C: {tag} UID FETCH 2 BODY.PEEK[]", "S: * 2 FETCH (UID 2 BODY[] {5}",
         "S: hello)", "S: {tag} OK done", "C: {tag} LOGOUT", "S: {tag} OK bye"}));
    CCSTREAM* stream = mail_open(nullptr, server.Spec("INBOX").c_str(), 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(mail_fetch_body(stream, 1, nullptr, nullptr, FT_UID | FT_PEEK), nullptr);
    unsigned long length = 0;
    const char* text = mail_fetch_body(stream, 2, nullptr, &length, FT_UID | FT_PEEK);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, length), "hello");
    EXPECT_EQ(mail_stream_nmsgs(stream), 2u);  // nothing inside the dropped bytes was taken in
    const std::string mailbox = mail_stream_mailbox(stream);
    mail_close_full(stream, 0);
    EXPECT_EQ(Recorded().errors, Lines{"Message with UID 1 in " + mailbox + " has " +
                                       std::to_string(oversized.size()) +
                                       " bytes, more than the limit of 1000; not fetched"});
    EXPECT_EQ(server.Finish(), Lines{});
}

}  // namespace
}  // namespace cclient::test
