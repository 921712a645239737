// The C interface against a scripted server: the conversation on the wire, and how the library
// fails when the server hangs, hangs up or answers short.

#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/cclient/cclient.h"
#include "tests/platform/cclient/fake_server.h"
#include "tests/platform/cclient/recorder.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace cclient::test {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// Capabilities the fake server advertises by default. LITERAL+ lets the client send literals
// without waiting for a "+" continuation, as the APPEND tests show. XGROUPWARE is what the
// GroupWare calls check for: without it they fail before sending anything. ACL and UIDPLUS are
// here so the access-control and APPENDUID tests can rely on them.
const std::string kCaps = "IMAP4rev1 LITERAL+ UIDPLUS ACL XGROUPWARE";

// Concatenates script pieces in the order given, so a test builds its conversation from the shared
// greeting, SELECT and LOGOUT blocks plus its own lines. An empty list gives an empty script.
Lines Join(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The login exchange every open goes through. The server greets with `caps`, the client logs in as
// alice with password secret, and the OK repeats the same capabilities. Tests pass a narrower list
// to take away LITERAL+, UIDPLUS or XGROUPWARE.
Lines Greeting(const std::string& caps = kCaps) {
    return {"S: * OK [CAPABILITY " + caps + "] fake ready", "C: {tag} LOGIN \"alice\" \"secret\"",
            "S: {tag} OK [CAPABILITY " + caps + "] Logged in"};
}

// The server reports 3 messages and UIDVALIDITY 77. The open test reads exactly those numbers back
// through mail_stream_nmsgs and mail_stream_uid_validity.
const Lines kSelectInbox = {"C: {tag} SELECT \"INBOX\"", "S: * 3 EXISTS", "S: * 0 RECENT",
                            "S: * OK [UIDVALIDITY 77] UIDs valid",
                            "S: {tag} OK [READ-WRITE] Select completed"};

// Closing exchange expected whenever a stream that got past login is closed. Tests that never log
// in leave it out.
const Lines kLogout = {"C: {tag} LOGOUT", "S: * BYE Logging out", "S: {tag} OK Logout completed"};

// Replaces every occurrence of `from`. The next search starts after the inserted text, so a
// replacement that contains `from` is not rescanned. Example: Replace("a,a", "a", "aa") finds 0
// and gives "aa,a", resumes at 2, finds 3 and gives "aa,aa", then resumes at 5 and stops.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// mail_parameters takes its value as a pointer, so numeric settings such as timeouts and the
// close-on-error switch travel as the pointer value itself.
void* Long(long value) {
    return reinterpret_cast<void*>(value);
}

// Each test talks to its own FakeServer and checks what the recorder captured from the library's
// callbacks: errors, logins and events.
class CclientFakeServer : public ::testing::Test {
protected:
    // Runs before every test, so each test starts with its own recording.
    void SetUp() override { InstallRecorder(); }

    // Opens a stream on `server`'s INBOX (or half-open with an empty folder).
    CCSTREAM* Open(const FakeServer& server, const std::string& folder = "INBOX",
                   const std::string& options = "") {
        // An empty folder name asks for a half-open stream: connected and logged in, with nothing
        // selected, so the script has no SELECT.
        return mail_open(nullptr, server.Spec(folder, options).c_str(),
                         folder.empty() ? OP_HALFOPEN : 0);
    }

    // The recorded errors with the server's "host,port" written as {peer}.
    Lines Errors(const FakeServer& server) {
        Lines out;
        for (const std::string& e : Recorded().errors)
            out.push_back(Replace(e, server.peer(), "{peer}"));
        return out;
    }
};

// Full happy path. Open logs in and selects, and closing with CL_EXPUNGE sends CLOSE before
// LOGOUT, which is why the script has CLOSE between the SELECT and LOGOUT blocks.
TEST_F(CclientFakeServer, OpensSelectsExpungesAndLogsOut) {
    FakeServer server(Join(
        {Greeting(), kSelectInbox, {"C: {tag} CLOSE", "S: {tag} OK Close completed"}, kLogout}));
    CCSTREAM* stream = Open(server);
    ASSERT_NE(stream, nullptr) << ::testing::PrintToString(Recorded().errors);
    EXPECT_EQ(mail_stream_nmsgs(stream), 3u);
    EXPECT_EQ(mail_stream_uid_validity(stream), 77u);
    EXPECT_EQ(std::string(mail_stream_mailbox(stream)),
              "{127.0.0.1:" + std::to_string(server.port()) + "/imap/user=\"alice\"}INBOX");
    EXPECT_NE(mail_stream_local(stream), nullptr);
    EXPECT_EQ(mail_elt(stream, 3)->msgno, 3u);
    EXPECT_EQ(mail_elt(stream, 3)->uid, 0u);  // nothing fetched yet
    // Message numbers run from 1 to the EXISTS count, here 3, so number 4 has no cache entry.
    EXPECT_EQ(mail_elt(stream, 4), nullptr);
    EXPECT_EQ(mail_close_full(stream, CL_EXPUNGE), nullptr);
    // Every test expects Finish to return no lines once the stream is done with.
    EXPECT_EQ(server.Finish(), Lines{});
    // The 0 before "trial" is the TLS flag, which the TLS test sees as 1. The server port appears
    // between the user name and that flag.
    EXPECT_EQ(Recorded().logins,
              Lines{"127.0.0.1 127.0.0.1 alice " + std::to_string(server.port()) + " 0 trial 1"});
    // SELECT's EXISTS produces exactly one event. RECENT and UIDVALIDITY produce none.
    EXPECT_EQ(Recorded().events, Lines{"exists 3"});
    EXPECT_EQ(Recorded().errors, Lines{});
}

// Each case expects the open to fail with exactly one error. The refusing cases also show what the
// client still sends afterwards: a LOGOUT after a refused login or a LOGINDISABLED greeting, but
// nothing after a hang-up. A read timeout of 1 second keeps the HANG cases short.
TEST_F(CclientFakeServer, OpenFailsWithTheReason) {
    const struct {
        const char* name;
        Lines script;
        bool close_on_error;
        std::string error;
    } cases[] = {
        {"silent after accepting", {"HANG"}, false, "No answer from {peer} within 1 seconds"},
        {"silent after the login",
         Join({{"S: * OK [CAPABILITY " + kCaps + "] hi"},
               {"C: {tag} LOGIN \"alice\" \"secret\"", "HANG"}}),
         false, "No answer from {peer} within 1 seconds"},
        {"hangs up inside the greeting",
         {"S! * OK rea", "CLOSE"},
         false,
         "Connection to {peer} closed by the server"},
        {"turns the client away",
         {"S: * BYE Too many connections", "CLOSE"},
         false,
         "Connection to {peer} refused by the server: Too many connections"},
        {"is no IMAP server",
         {"S: HTTP/1.1 400 Bad Request", "CLOSE"},
         false,
         "Unreadable answer from {peer}: tagged response without OK, NO or BAD"},
        {"refuses the login",
         {"S: * OK [CAPABILITY " + kCaps + "] hi", "C: {tag} LOGIN \"alice\" \"secret\"",
          "S: {tag} NO [AUTHENTICATIONFAILED] Authentication failed.", "C: {tag} LOGOUT",
          "S: {tag} OK bye"},
         false,
         "Authentication failed."},
        {"forbids LOGIN",
         {"S: * OK [CAPABILITY IMAP4rev1 LOGINDISABLED] hi", "C: {tag} LOGOUT"},
         false,
         "Server {peer} accepts no login on this connection (LOGINDISABLED); it needs TLS"},
        {"hangs up during SELECT", Join({Greeting(), {"C: {tag} SELECT \"INBOX\"", "CLOSE"}}),
         false, "Connection to {peer} closed by the server"},
        {"says goodbye during SELECT",
         Join({Greeting(), {"C: {tag} SELECT \"INBOX\"", "S: * BYE Idle timeout", "CLOSE"}}), false,
         "Connection to {peer} closed by the server: Idle timeout"},
        {"has no such folder (close on error)",
         Join({Greeting(),
               {"C: {tag} SELECT \"INBOX\"", "S: {tag} NO [NONEXISTENT] Mailbox doesn't exist"},
               kLogout}),
         true, "Mailbox doesn't exist"},
    };
    for (const auto& c : cases) {
        // Names the case in any failure message from this iteration.
        SCOPED_TRACE(c.name);
        // Called again per case so each case's error list holds only its own error.
        InstallRecorder();
        mail_parameters(nullptr, SET_READTIMEOUT, Long(1));
        // Both settings are given in every case, so a case never inherits the previous case's
        // close-on-error value. Only the last case turns it on: its failed SELECT then drops the
        // stream and logs out, where the next test shows a half-open stream kept.
        mail_parameters(nullptr, SET_CLOSEONERROR, Long(c.close_on_error ? 1 : 0));
        FakeServer server(c.script);
        EXPECT_EQ(Open(server), nullptr);
        EXPECT_EQ(Errors(server), Lines{c.error});
        EXPECT_EQ(server.Finish(), Lines{});
    }
}

// A failed SELECT leaves a stream whose mailbox is the half-open spec and which holds 0 messages.
// The stream is still usable: mail_ping sends NOOP and succeeds.
TEST_F(CclientFakeServer, UnselectableFolderLeavesAHalfOpenStreamWithoutCloseOnError) {
    FakeServer server(Join({Greeting(),
                            {"C: {tag} SELECT \"Nope\"", "S: {tag} NO Mailbox doesn't exist"},
                            {"C: {tag} NOOP", "S: {tag} OK NOOP completed"},
                            kLogout}));
    CCSTREAM* stream = Open(server, "Nope");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(Errors(server), Lines{"Mailbox doesn't exist"});
    EXPECT_EQ(mail_stream_nmsgs(stream), 0u);
    EXPECT_EQ(std::string(mail_stream_mailbox(stream)), server.Spec(""));
    EXPECT_EQ(mail_ping(stream), 1);
    // Only the LOGOUT block follows in the script, so CL_EXPUNGE sends no CLOSE when nothing is
    // selected.
    mail_close_full(stream, CL_EXPUNGE);  // nothing selected: no CLOSE
    EXPECT_EQ(server.Finish(), Lines{});
}

TEST_F(CclientFakeServer, UnreachableServers) {
    // A bound socket that does not listen refuses connections, and keeps its port to itself.
    const int bound = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the kernel picks a free one. getsockname then reads the chosen
    // port back into addr.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // In-out length for getsockname, reused for the second call.
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(bound, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::getsockname(bound, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const std::string refused_port = std::to_string(ntohs(addr.sin_port));

    // A listener whose queue is full lets a new connection wait for ever: the open timeout ends
    // it.
    const int full = ::socket(AF_INET, SOCK_STREAM, 0);
    // addr still holds the first socket's port here. Resetting it lets the kernel pick a new port
    // for the listener.
    addr.sin_port = 0;
    ASSERT_EQ(::bind(full, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Backlog 0. The filler connection below takes the only slot, so the library's connection
    // attempt on this port waits until SET_OPENTIMEOUT ends it.
    ASSERT_EQ(::listen(full, 0), 0);
    ASSERT_EQ(::getsockname(full, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const std::string full_port = std::to_string(ntohs(addr.sin_port));
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    // One second, so the full-queue case fails quickly with "Connection timed out".
    mail_parameters(nullptr, SET_OPENTIMEOUT, Long(1));
    // The refused and the full-queue cases come first, in this order, because the errors are
    // checked by position: refused, timed out, host not found.
    EXPECT_EQ(mail_open(nullptr, ("{127.0.0.1:" + refused_port + "/imap}").c_str(), OP_HALFOPEN),
              nullptr);
    EXPECT_EQ(mail_open(nullptr, ("{127.0.0.1:" + full_port + "/imap}").c_str(), OP_HALFOPEN),
              nullptr);
    // A first label over DNS's 63 characters: the resolver fails without sending any query.
    const std::string unknownHost =
        "no-such-host-and-a-label-longer-than-sixty-three-letters-never-looked-up.invalid";
    EXPECT_EQ(
        mail_open(nullptr, ("{" + unknownHost + "/imap/user=\"alice\"}").c_str(), OP_HALFOPEN),
        nullptr);
    ASSERT_EQ(Recorded().errors.size(), 3u);
    EXPECT_EQ(Recorded().errors[0],
              "Can't connect to 127.0.0.1," + refused_port + ": Connection refused");
    EXPECT_EQ(Recorded().errors[1],
              "Can't connect to 127.0.0.1," + full_port + ": Connection timed out");
    // rfind at position 0 is a prefix check. Only the prefix and the host suffix are compared, so
    // the resolver code between them may vary.
    EXPECT_EQ(Recorded().errors[2].rfind("Host not found (#", 0), 0u) << Recorded().errors[2];
    EXPECT_TRUE(Recorded().errors[2].ends_with("): " + unknownHost)) << Recorded().errors[2];
    // No attempt reached a greeting, so no login was recorded.
    EXPECT_TRUE(Recorded().logins.empty());
    ::close(filler);
    ::close(full);
    ::close(bound);
}

// The server answers CREATE with NO and DELETE with a bare BAD, then goes silent on NOOP. A NO
// reports the server's text; a BAD with no text reports "BAD answer to" and the command name.
TEST_F(CclientFakeServer, FailuresInsideCommands) {
    FakeServer server(
        Join({Greeting(),
              {"C: {tag} CREATE \"Exists\"", "S: {tag} NO [ALREADYEXISTS] Mailbox exists",
               "C: {tag} DELETE \"X\"", "S: {tag} BAD", "C: {tag} NOOP",
               // Silence first, then a literal cut short.
               "HANG"}}));
    CCSTREAM* stream = Open(server, "");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(mail_create(stream, "Exists"), 0);
    EXPECT_EQ(mail_delete(stream, "X"), 0);
    // Set on this stream after the open. The NOOP below therefore times out after 1 second, while
    // the login before it ran under whatever timeout was in force.
    mail_parameters(stream, SET_READTIMEOUT, Long(1));
    // After the timeout the connection is dropped, so each later call fails at once with "Not
    // connected to {peer}" and sends nothing. The script ends in HANG and expects nothing more.
    EXPECT_EQ(mail_ping(stream), 0);
    EXPECT_EQ(mail_ping(stream), 0);  // the connection is gone for good
    EXPECT_EQ(mail_create(stream, "Y"), 0);
    // Closing a disconnected stream adds no error: the expected list has exactly the five errors
    // from the calls above.
    mail_close_full(stream, 0);
    EXPECT_EQ(Errors(server), (Lines{"Mailbox exists", "BAD answer to DELETE",
                                     "No answer from {peer} within 1 seconds",
                                     "Not connected to {peer}", "Not connected to {peer}"}));
    EXPECT_EQ(server.Finish(), Lines{});
}

// The server announces a 10-byte literal, sends 3 bytes and hangs up.
TEST_F(CclientFakeServer, HangUpInsideALiteral) {
    FakeServer server(Join({Greeting(),
                            kSelectInbox,
                            {"C: {tag} UID FETCH 42 BODY.PEEK[]",
                             "S! * 2 FETCH (UID 42 BODY[] {10}\r\nabc", "CLOSE"}}));
    CCSTREAM* stream = Open(server);
    ASSERT_NE(stream, nullptr);
    // Starts at 99 so the check below shows a failed fetch writes 0 into the length.
    unsigned long length = 99;
    EXPECT_EQ(mail_fetch_body(stream, 42, nullptr, &length, FT_UID | FT_PEEK), nullptr);
    EXPECT_EQ(length, 0u);
    // Closing after the hang-up sends nothing and records no second error: only the one
    // closed-by-server line is expected.
    mail_close_full(stream, CL_EXPUNGE);
    EXPECT_EQ(Errors(server), Lines{"Connection to {peer} closed by the server"});
    EXPECT_EQ(server.Finish(), Lines{});
}

TEST_F(CclientFakeServer, FetchesBodiesAmidUnsolicitedNews) {
    // The s suffix keeps the NUL and everything after it: 29 bytes. Without it the string would
    // end at the NUL after 18 bytes. The literal's size is computed from this value.
    const std::string body = "Subject: x\r\n\r\nline\0with NUL\r\n"s;
    FakeServer server(Join(
        {Greeting(),
         kSelectInbox,
         {"C: {tag} UID FETCH 42 BODY.PEEK[]", "S: * 4 EXISTS", "S: * 1 FETCH (FLAGS (\\Seen))",
          "S! * 2 FETCH (UID 42 BODY[] {" + std::to_string(body.size()) + "}\r\n" + body +
              " FLAGS (\\Deleted))\r\n",
          "S: {tag} OK Fetch completed", "C: {tag} FETCH 1 BODY[HEADER]",
          "S: * 1 FETCH (BODY[HEADER] \"Subject: y\")", "S: {tag} OK done",
          "C: {tag} UID FETCH 99 BODY.PEEK[]", "S: {tag} OK nothing"},
         kLogout}));
    CCSTREAM* stream = Open(server);
    ASSERT_NE(stream, nullptr);
    unsigned long length = 0;
    char* text = mail_fetch_body(stream, 42, nullptr, &length, FT_UID | FT_PEEK);
    ASSERT_NE(text, nullptr);
    // The body is read by length, not up to a NUL, so the embedded NUL must come through intact.
    EXPECT_EQ(std::string(text, length), body);
    // The unsolicited "* 4 EXISTS" raised the count and produced the second "exists" event checked
    // at the end.
    EXPECT_EQ(mail_stream_nmsgs(stream), 4u);
    EXPECT_EQ(mail_elt(stream, 2)->uid, 42u);
    EXPECT_EQ(mail_elt(stream, 2)->deleted, 1);
    EXPECT_EQ(mail_elt(stream, 1)->seen, 1);

    // Section "header" becomes BODY[HEADER]. Without FT_UID and FT_PEEK the request uses the
    // message number and plain BODY. A null length pointer is accepted, and the quoted answer
    // comes back as a C string.
    char* header = mail_fetch_body(stream, 1, "header", nullptr, 0);
    ASSERT_NE(header, nullptr);
    EXPECT_STREQ(header, "Subject: y");
    EXPECT_EQ(std::string(text, length), body);  // earlier texts stay until mail_gc
    // Frees the fetched texts, so `text` and `header` must not be read after this.
    mail_gc(stream, GC_TEXTS);

    // The server answers OK without a FETCH for UID 99, which the library reports as a missing
    // message naming the selected mailbox.
    EXPECT_EQ(mail_fetch_body(stream, 99, nullptr, nullptr, FT_UID | FT_PEEK), nullptr);
    mail_close_full(stream, 0);
    EXPECT_EQ(Errors(server), Lines{"No message with UID 99 in " + server.Spec("INBOX")});
    EXPECT_EQ(Recorded().events, (Lines{"exists 3", "exists 4"}));
    EXPECT_EQ(server.Finish(), Lines{});
}

// Shows how flag changes reach the message cache. Silent STOREs get no FETCH back, so the library
// updates the cache itself. A non-silent STORE takes the server's FETCH reply. An EXPUNGE
// renumbers the remaining messages.
TEST_F(CclientFakeServer, FlagsReachTheCache) {
    FakeServer server(Join(
        {Greeting(),
         kSelectInbox,
         {"C: {tag} UID FETCH 1:* (UID FLAGS)", "S: * 1 FETCH (UID 10 FLAGS (\\Seen))",
          "S: * 2 FETCH (UID 11 FLAGS ())", "S: * 3 FETCH (UID 12 FLAGS (\\Deleted))",
          "S: {tag} OK done", "C: {tag} UID STORE 10,11 +FLAGS.SILENT (\\Deleted)",
          "S: {tag} OK done", "C: {tag} UID STORE 12 -FLAGS.SILENT (\\Deleted)", "S: {tag} OK done",
          "C: {tag} STORE 2 +FLAGS (\\Seen)", "S: * 2 FETCH (FLAGS (\\Seen \\Deleted))",
          "S: {tag} OK done", "C: {tag} NOOP", "S: * 1 EXPUNGE", "S: {tag} OK done"},
         kLogout}));
    CCSTREAM* stream = Open(server);
    ASSERT_NE(stream, nullptr);
    // Fills UIDs 10, 11 and 12 and their flags for messages 1 to 3 from a single command.
    ASSERT_EQ(mail_fetch_flags(stream, "1:*", ST_UID), 1);
    EXPECT_EQ(mail_elt(stream, 1)->uid, 10u);
    EXPECT_EQ(mail_elt(stream, 1)->seen, 1);
    EXPECT_EQ(mail_elt(stream, 3)->deleted, 1);
    EXPECT_EQ(mail_flag(stream, "10,11", "\\Deleted", ST_UID | ST_SILENT | ST_SET), 1);
    // Without ST_SET the flag is removed (-FLAGS). Message 3, UID 12, loses the \Deleted it had
    // from the server.
    EXPECT_EQ(mail_flag(stream, "12", "\\Deleted", ST_UID | ST_SILENT), 1);
    EXPECT_EQ(mail_elt(stream, 1)->deleted, 1);
    EXPECT_EQ(mail_elt(stream, 2)->deleted, 1);
    EXPECT_EQ(mail_elt(stream, 3)->deleted, 0);
    // No ST_UID, so "2" is a message number and the STORE is sent unquoted. The server's reply
    // carries both \Seen and \Deleted.
    EXPECT_EQ(mail_flag(stream, "2", "\\Seen", ST_SET), 1);
    EXPECT_EQ(mail_elt(stream, 2)->seen, 1);
    // The NOOP brings "* 1 EXPUNGE". Message 1 (UID 10) goes away and UIDs 11 and 12 move up to
    // numbers 1 and 2.
    EXPECT_EQ(mail_ping(stream), 1);
    EXPECT_EQ(mail_stream_nmsgs(stream), 2u);
    EXPECT_EQ(mail_elt(stream, 1)->uid, 11u);
    EXPECT_EQ(mail_elt(stream, 2)->uid, 12u);
    mail_close_full(stream, 0);
    EXPECT_EQ(EventsStartingWith("expunged"), Lines{"expunged 1"});
    EXPECT_EQ(Recorded().errors, Lines{});
    EXPECT_EQ(server.Finish(), Lines{});
}

// Caller strings can alter the command only as data. Quotes and backslashes are escaped inside a
// quoted string. Names with bytes above 0x7F or with CR/LF go as LITERAL+ literals with a byte
// count, so an embedded "A9 LOGOUT" is just mailbox text.
TEST_F(CclientFakeServer, CallerTextNeverChangesTheCommand) {
    FakeServer server(
        Join({Greeting(),
              kSelectInbox,
              {"C: {tag} CREATE \"a\\\"b\\\\c\"", "S: {tag} OK done", "C: {tag} CREATE {5+}",
               "R: Caf\xc3\xa9", "C: ", "S: {tag} OK done", "C: {tag} CREATE {17+}",
               "R: line\r\nA9 LOGOUT\r\n", "C: ", "S: {tag} OK done"},
              kLogout}));
    CCSTREAM* stream = Open(server);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(mail_create(stream, "a\"b\\c"), 1);
    // Three ASCII letters plus two non-ASCII bytes make the 5 in {5+}.
    EXPECT_EQ(mail_create(stream, "Caf\xc3\xa9"), 1);
    // "line" (4), CRLF (2), "A9 LOGOUT" (9) and CRLF (2) make the 17 in {17+}.
    EXPECT_EQ(mail_create(stream, "line\r\nA9 LOGOUT\r\n"), 1);
    // Refused before anything is sent: the server sees the LOGOUT next.
    EXPECT_EQ(mail_flag(stream, "1", "\\Seen)\r\nA9 LOGOUT", ST_SET), 0);
    // The space makes the sequence invalid.
    EXPECT_EQ(mail_flag(stream, "1 2", "\\Seen", ST_SET), 0);
    // A section holding "]" and a space is refused rather than closing BODY[...] early.
    EXPECT_EQ(mail_fetch_body(stream, 1, "1] X", nullptr, 0), nullptr);
    // The source name points at another host, so the rename is refused locally.
    EXPECT_EQ(mail_rename(stream, "{elsewhere:143/imap/user=\"alice\"}A", "B"), 0);
    mail_close_full(stream, 0);
    // Four refusals, one per call above, and nothing was sent for any of them. In the flag case
    // the error names only the part up to the first space.
    EXPECT_EQ(
        Recorded().errors,
        (Lines{"Invalid flag: \\Seen)\r\nA9", "Invalid sequence: 1 2", "Invalid body section: 1] X",
               "Mailbox {elsewhere:143/imap/user=\"alice\"}A is not on this stream's server"}));
    EXPECT_EQ(server.Finish(), Lines{});
}

// Covers APPEND's argument handling and the APPENDUID answer. The flag list is sent as given. The
// date is turned from "Tue, 4 Mar 2003 10:00:00 +0100" into the quoted "04-Mar-2003 10:00:00
// +0100". The 5 in APPENDUID 77 5 is the return value.
TEST_F(CclientFakeServer, AppendReturnsTheUidFromAppendUid) {
    const std::string text = "Subject: hi\r\n\r\nbody\r\n";
    // The literal length, 21 for this text, is written into each expected APPEND line.
    const std::string n = std::to_string(text.size());
    const std::string date = "\"04-Mar-2003 10:00:00 +0100\"";
    FakeServer server(
        Join({Greeting("IMAP4rev1 UIDPLUS"),  // no LITERAL+: the client waits for "+"
              {"C: {tag} APPEND \"INBOX\" (\\SEEN) " + date + " {" + n + "}", "S: + go ahead",
               "R: " + text, "C: ", "S: {tag} OK [APPENDUID 77 5] Append completed",
               "C: {tag} APPEND \"Big\" {" + n + "}", "S: {tag} NO [TOOBIG] Literal too big",
               "C: {tag} APPEND \"Odd\" {" + n + "}", "S: + ok", "R: " + text,
               "C: ", "S: {tag} OK Append completed"},
              kLogout}));
    CCSTREAM* stream = Open(server, "");
    ASSERT_NE(stream, nullptr);
    const std::string inbox = server.Spec("INBOX");
    EXPECT_EQ(mail_append_put(stream, inbox.c_str(), "\\SEEN", "Tue, 4 Mar 2003 10:00:00 +0100",
                              text.data(), text.size()),
              5u);
    // The server answers NO instead of "+", so the literal is never sent. The server's text
    // becomes the error and the call returns 0.
    EXPECT_EQ(mail_append_put(stream, "Big", nullptr, nullptr, text.data(), text.size()), 0u);
    // Taken without a UID: 0, and no error, since the message is on the server.
    EXPECT_EQ(mail_append_put(stream, "Odd", "", "", text.data(), text.size()), 0u);
    // An unparsable date is refused before anything is sent, so LOGOUT is the next thing the
    // server sees.
    EXPECT_EQ(mail_append_put(stream, "INBOX", nullptr, "someday", text.data(), text.size()), 0u);
    mail_close_full(stream, 0);
    EXPECT_EQ(Errors(server), (Lines{"Literal too big", "Invalid date: someday"}));
    EXPECT_EQ(server.Finish(), Lines{});
}

TEST_F(CclientFakeServer, AppendWithoutUidplusAppendsAndReportsUidZero) {
    // The text is counted, not ended: a NUL and what follows it travel in the literal.
    const std::string text("Subject: x\r\n\r\na\0b\r\n", 19);
    FakeServer server(Join(
        {Greeting("IMAP4rev1 LITERAL+"),
         {"C: {tag} APPEND \"INBOX\" {19+}", "R: " + text, "C: ", "S: {tag} OK Append completed"},
         kLogout}));
    CCSTREAM* stream = Open(server, "");
    ASSERT_NE(stream, nullptr);
    // UIDPLUS is missing from the greeting's capability list.
    EXPECT_EQ(mail_stream_uidplus(stream), 0);
    EXPECT_EQ(mail_append_put(stream, "INBOX", nullptr, nullptr, text.data(), text.size()), 0u);
    mail_close_full(stream, 0);
    EXPECT_EQ(Errors(server), Lines{});
    EXPECT_EQ(server.Finish(), Lines{});
}

// The ACL calls map to GETACL, MYRIGHTS, SETACL and DELETEACL. Answers arrive as events: GETACL's
// identifier/rights pairs are joined with "=", and MYRIGHTS gives the rights string. A NO is
// reported with the server's text.
TEST_F(CclientFakeServer, AccessControlCalls) {
    FakeServer server(Join(
        {Greeting(),
         {"C: {tag} GETACL \"Shared\"", "S: * ACL Shared alice lrswipcda anyone lr",
          "S: {tag} OK done", "C: {tag} MYRIGHTS \"Shared\"", "S: * MYRIGHTS Shared lrs",
          "S: {tag} OK done", "C: {tag} SETACL \"Shared\" \"bob\" \"lrsw\"", "S: {tag} OK done",
          "C: {tag} DELETEACL \"Shared\" \"anyone\"", "S: {tag} NO [NOPERM] Permission denied"},
         kLogout}));
    CCSTREAM* stream = Open(server, "");
    ASSERT_NE(stream, nullptr);
    const std::string shared = server.Spec("Shared");
    // A full spec is accepted and only the bare name "Shared" goes on the wire, as for the plain
    // names that follow.
    EXPECT_EQ(imap_getacl(stream, shared.c_str()), 1);
    EXPECT_EQ(imap_myrights(stream, "Shared"), 1);
    EXPECT_EQ(imap_setacl(stream, "Shared", "bob", "lrsw"), 1);
    EXPECT_EQ(imap_deleteacl(stream, "Shared", "anyone"), 0);
    mail_close_full(stream, 0);
    EXPECT_EQ(Recorded().events,
              (Lines{"acl Shared alice=lrswipcda anyone=lr", "myrights Shared lrs"}));
    EXPECT_EQ(Recorded().errors, Lines{"Permission denied"});
    EXPECT_EQ(server.Finish(), Lines{});
}

// Covers the GroupWare calls end to end. XGWINIT sends the version and challenge buffers and
// overwrites both with the server's answer. XGWLIST and XGWUSERLIST lines become events. XSWAPLET
// brings two literals: the installer, passed on as an event and its bytes, and a signature kept on
// the stream.
TEST_F(CclientFakeServer, GroupWareCommands) {
    FakeServer server(Join(
        {Greeting(),
         {"C: {tag} XGWINIT \"1.0\" \"abcdefghijklmnop\"",
          "S: * XGWINIT \"1.0.7\" R1dQUk9PRg==", "S: {tag} OK XGWINIT completed",
          "C: {tag} XGWLIST \"\" \"*\"", "S: * XGWLIST (\\HasChildren) \"/\" Contacts IPF.Contact",
          "S: * XGWLIST (\\Noselect) \"/\" user NIL",
          "S: * XGWLIST (\\HasNoChildren) \"/\" \"Contacts/Caf&AOk-\" \"IPF.Contact\"",
          "S: {tag} OK done", "C: {tag} XGWCREATE \"Tasks\" \"IPF.Task\"", "S: {tag} OK done",
          "C: {tag} XGWCREATE \"Plain\"", "S: {tag} OK done", "C: {tag} XGWUSERLIST",
          "S: * XGWUSER alice \"Alice A\"", "S: * XGWUSER anyone \"All users\"", "S: {tag} OK done",
          "C: {tag} XSWAPLET", "S! * XSWAPLET {4}\r\nMZ\0\x01 {3}\r\nSIG\r\n"s, "S: {tag} OK done"},
         kLogout}));
    CCSTREAM* stream = Open(server, "");
    ASSERT_NE(stream, nullptr);
    // Caller-owned in-out buffers of 16 and 32 bytes. The second test shows how answers longer
    // than these are handled.
    char version[16] = "1.0";
    char challenge[32] = "abcdefghijklmnop";
    EXPECT_EQ(mail_gwinit(stream, version, challenge), 1);
    EXPECT_STREQ(version, "1.0.7");
    EXPECT_STREQ(challenge, "R1dQUk9PRg==");
    // Each XGWLIST line becomes a "gwfolder" event: separator, name, type ("-" for NIL) and the
    // attribute mask. In this script \HasChildren gives 0x10, \Noselect 0x2 and \HasNoChildren
    // 0x20. The encoded name is reported exactly as sent.
    EXPECT_EQ(mail_gwlist(stream, "", "*"), 1);
    EXPECT_EQ(mail_gwcreate(stream, server.Spec("Tasks").c_str(), "IPF.Task"), 1);
    // A null type sends XGWCREATE with the name alone.
    EXPECT_EQ(mail_gwcreate(stream, "Plain", nullptr), 1);
    EXPECT_EQ(mail_gwuserlist(stream), 1);
    unsigned long length = 7;
    // Before any XSWAPLET the stream has no signature to return.
    EXPECT_EQ(mail_swaplet_signature(stream, &length), nullptr);
    EXPECT_EQ(mail_swaplet(stream), 1);
    const unsigned char* signature = mail_swaplet_signature(stream, &length);
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(signature), length), "SIG");
    mail_close_full(stream, 0);
    EXPECT_EQ(Recorded().events,
              (Lines{"gwfolder / Contacts IPF.Contact 0x10", "gwfolder / user - 0x2",
                     "gwfolder / Contacts/Caf&AOk- IPF.Contact 0x20", "user alice (Alice A)",
                     "user anyone (All users)", "installer 4"}));
    EXPECT_EQ(Recorded().installer, "MZ\0\x01"s);
    EXPECT_EQ(Recorded().errors, Lines{});
    EXPECT_EQ(server.Finish(), Lines{});
}

// Shows how answers that do not fit the buffers are handled. An overlong challenge is refused with
// an error, the call returns 0 and the caller's challenge stays unchanged. A long version is cut
// to 16 bytes with no terminator.
TEST_F(CclientFakeServer, GroupWareAnswersThatDoNotFit) {
    FakeServer server(
        Join({Greeting(),
              {"C: {tag} XGWINIT \"1.0\" \"c\"",
               "S: * XGWINIT \"1.0.7-and-a-very-long-tail\" AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
               "S: {tag} OK done", "C: {tag} XGWINIT \"1.0\" \"c\"",
               "S: * XGWINIT \"1.0.7-and-a-very-long-tail\" R1c=", "S: {tag} OK done",
               "C: {tag} XSWAPLET", "S: {tag} NO No installer available", "C: {tag} XSWAPLET",
               "S: {tag} OK done"},
              kLogout}));
    CCSTREAM* stream = Open(server, "");
    ASSERT_NE(stream, nullptr);
    // One byte bigger than the sizes the call writes to (16 and 32), leaving room for the guard
    // bytes.
    char version[17] = "1.0";
    char challenge[33] = "c";
    version[16] = challenge[32] = '#';  // guards: nothing may be written past the buffers
    EXPECT_EQ(mail_gwinit(stream, version, challenge), 0);
    EXPECT_STREQ(challenge, "c");
    EXPECT_EQ(mail_gwinit(stream, version, challenge), 1);
    // "1.0.7-and-a-very" is the first 16 of the version's 26 characters. The '#' at index 16 shows
    // nothing was written past them.
    EXPECT_EQ(std::string(version, 17), "1.0.7-and-a-very#");  // 16 characters, no terminator
    EXPECT_EQ(std::string(challenge), "R1c=");
    EXPECT_EQ(challenge[32], '#');
    // The first XSWAPLET gets NO and reports the server's text. The second gets OK without the
    // XSWAPLET data and is reported as "sent no installer".
    EXPECT_EQ(mail_swaplet(stream), 0);
    EXPECT_EQ(mail_swaplet(stream), 0);
    mail_close_full(stream, 0);
    EXPECT_EQ(Errors(server), (Lines{"Server {peer} sent an overlong proof",
                                     "No installer available", "Server {peer} sent no installer"}));
    EXPECT_EQ(EventsStartingWith("installer"), Lines{});
    EXPECT_EQ(server.Finish(), Lines{});
}

// Without XGROUPWARE in the capabilities, each of the three calls fails before sending anything,
// since the script holds only login and logout.
TEST_F(CclientFakeServer, GroupWareCommandsNeedAGroupWareServer) {
    FakeServer server(Join({Greeting("IMAP4rev1 LITERAL+ UIDPLUS ACL"), kLogout}));
    CCSTREAM* stream = Open(server, "");
    ASSERT_NE(stream, nullptr);
    char version[16] = "1.0";
    char challenge[32] = "x";
    EXPECT_EQ(mail_gwinit(stream, version, challenge), 0);
    EXPECT_EQ(mail_gwlist(stream, "", "*"), 0);
    EXPECT_EQ(mail_gwuserlist(stream), 0);
    mail_close_full(stream, 0);
    const std::string no = "Server {peer} does not support GroupWare commands";
    EXPECT_EQ(Errors(server), (Lines{no, no, no}));
    EXPECT_EQ(server.Finish(), Lines{});
}

// Implicit TLS ("/ssl") checks the server certificate against SSL_CERT_FILE or the system store.
// "/novalidate-cert" skips the check. A refused certificate ends the connection before any IMAP
// line, so those cases give the server an empty script.
TEST_F(CclientFakeServer, TlsChecksTheCertificateUnlessTold) {
    fl::test::TempDir dir;
    const TlsIdentity good = MakeSelfSignedIdentity({"127.0.0.1", "localhost"});
    const TlsIdentity other = MakeSelfSignedIdentity({"other.example"});
    std::ofstream(dir / "good.pem") << good.certificate_pem;
    std::ofstream(dir / "other.pem") << other.certificate_pem;

    const struct {
        const char* name;
        const TlsIdentity* identity;
        const char* options;
        std::string trust;  // SSL_CERT_FILE, empty for the system store
        std::string error;  // empty: the stream opens
    } cases[] = {
        {"unverified on request", &good, "/ssl/novalidate-cert", "", ""},
        {"verified against a trusted certificate", &good, "/ssl", (dir / "good.pem").string(), ""},
        {"self-signed and not trusted", &good, "/ssl", "",
         "Certificate of {peer} not accepted: self-signed certificate"},
        {"trusted but for another name", &other, "/ssl", (dir / "other.pem").string(),
         "Certificate of {peer} not accepted: IP address mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallRecorder();
        // Sets SSL_CERT_FILE for this case only, or leaves it unset when `trust` is empty.
        fl::test::ScopedEnv trust("SSL_CERT_FILE",
                                  c.trust.empty() ? std::nullopt : std::optional(c.trust));
        FakeServer server(c.error.empty() ? Join({Greeting(), kLogout}) : Lines{}, c.identity);
        CCSTREAM* stream = Open(server, "", c.options);
        EXPECT_EQ(stream != nullptr, c.error.empty());
        if (stream != nullptr) {
            EXPECT_EQ(Recorded().logins.size(), 1u);
            EXPECT_TRUE(Recorded().logins[0].ends_with(" 1 trial 1"));  // ssl flag
            mail_close_full(stream, 0);
        }
        EXPECT_EQ(Errors(server), c.error.empty() ? Lines{} : Lines{c.error});
        EXPECT_EQ(server.Finish(), Lines{});
    }
}

// STARTTLS before any credential, the certificate checks that follow it, and the mechanism that
// carries the password once the connection is protected.
TEST_F(CclientFakeServer, StartTlsComesBeforeTheCredentials) {
    // Each case plays STARTTLS against the good identity, then shows whether the client checks the
    // certificate by a pinned fingerprint, by a CA file or not at all. Only after a successful
    // handshake do credentials follow: AUTHENTICATE PLAIN when offered, LOGIN otherwise.
    fl::test::TempDir dir;
    const TlsIdentity good = MakeSelfSignedIdentity({"127.0.0.1", "localhost"});
    const TlsIdentity other = MakeSelfSignedIdentity({"127.0.0.1"});
    std::ofstream(dir / "good.pem") << good.certificate_pem;
    // The pinned fingerprint as the helper formats it. The second case shows that lower case
    // without colons matches too.
    const std::string pin = Sha256Fingerprint(good);
    const Lines offer = {"S: * OK [CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED] hi",
                         "C: {tag} STARTTLS", "S: {tag} OK Begin TLS negotiation now", "STARTTLS"};
    Lines refused_offer = offer;
    // The same offer, with the script's last line changed so that the handshake is the point where
    // the client refuses the certificate.
    refused_offer.back() = "STARTTLS?";
    // After the handshake the client asks afresh what the server offers.
    auto caps = [](const std::string& names) {
        return Lines{"C: {tag} CAPABILITY", "S: * CAPABILITY " + names,
                     "S: {tag} OK Capability completed"};
    };
    // Shared final answer to LOGIN or AUTHENTICATE in the successful cases.
    const Lines logged_in = {"S: {tag} OK [CAPABILITY IMAP4rev1 UIDPLUS] Logged in"};

    const struct {
        const char* name;
        Lines script;
        std::string fingerprint;
        std::string ca_file;
        std::string error;  // empty: the stream opens
    } cases[] = {
        {"pinned fingerprint, PLAIN with an initial response",
         Join({offer,
               caps("IMAP4rev1 AUTH=PLAIN SASL-IR"),
               {"C: {tag} AUTHENTICATE PLAIN AGFsaWNlAHNlY3JldA=="},
               logged_in,
               kLogout}),
         pin, "", ""},
        {"fingerprint in lower case without colons, PLAIN after a continuation",
         Join({offer,
               caps("IMAP4rev1 AUTH=PLAIN"),
               {"C: {tag} AUTHENTICATE PLAIN", "S: + ", "C: AGFsaWNlAHNlY3JldA=="},
               logged_in,
               kLogout}),
         Replace(
             [&] {
                 std::string lower;
                 for (char c : pin)
                     lower += static_cast<char>(std::tolower(c));
                 return lower;
             }(),
             ":", ""),
         "", ""},
        {"CA file, LOGIN where PLAIN is not offered",
         Join({offer,
               caps("IMAP4rev1"),
               {"C: {tag} LOGIN \"alice\" \"secret\""},
               logged_in,
               kLogout}),
         "", (dir / "good.pem").string(), ""},
        {"self-signed and not trusted", refused_offer, "", "",
         "Certificate of {peer} not accepted: self-signed certificate"},
        {"another certificate than the pinned one", refused_offer, Sha256Fingerprint(other), "",
         "Certificate of {peer} not accepted: its SHA-256 fingerprint " +
             [&] {
                 // The expected message names the server's actual fingerprint (good's) as
                 // lower-case hex without colons, not the pinned one.
                 std::string hex;
                 for (char c : pin) {
                     if (c != ':') hex += static_cast<char>(std::tolower(c));
                 }
                 return hex;
             }() +
             " is not the one set for the account"},
        {"a fingerprint setting that is none", refused_offer, "12:34", "",
         "Certificate of {peer} not accepted: the certificate fingerprint set for the account "
         "is not a SHA-256 fingerprint (64 hex digits)"},
        {"STARTTLS refused",
         {"S: * OK [CAPABILITY IMAP4rev1 STARTTLS] hi", "C: {tag} STARTTLS", "S: {tag} NO Not now",
          "C: {tag} LOGOUT"},
         pin,
         "",
         "Server {peer} refused STARTTLS: Not now"},
        {"bytes injected behind the STARTTLS answer",
         {"S: * OK [CAPABILITY IMAP4rev1 STARTTLS] hi", "C: {tag} STARTTLS",
          "S: {tag} OK Begin TLS\r\n* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN] injected", "HANG"},
         pin,
         "",
         "Server {peer} sent data before the TLS handshake began"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallRecorder();
        // Both settings are given in every case, with an empty string when unused, so no case
        // inherits the previous case's fingerprint or CA file. The const_cast is needed because
        // mail_parameters takes a non-const pointer.
        mail_parameters(nullptr, SET_TLSFINGERPRINT, const_cast<char*>(c.fingerprint.c_str()));
        mail_parameters(nullptr, SET_TLSCAFILE, const_cast<char*>(c.ca_file.c_str()));
        // Any script line beginning "STARTTLS", the plain or the "?" form, means the server must
        // present a certificate. The STARTTLS-refused and injected-bytes cases have no such line,
        // so their server gets no identity.
        const bool handshake = std::any_of(c.script.begin(), c.script.end(), [](const auto& s) {
            return s.rfind("STARTTLS", 0) == 0;
        });
        FakeServer server(c.script, handshake ? &good : nullptr);
        CCSTREAM* stream = Open(server, "");
        EXPECT_EQ(stream != nullptr, c.error.empty());
        if (stream != nullptr) mail_close_full(stream, 0);
        EXPECT_EQ(Errors(server), c.error.empty() ? Lines{} : Lines{c.error});
        EXPECT_EQ(server.Finish(), Lines{});
    }
}

// Loads the built shared library the way an outside program would and checks that each C entry
// point resolves by name.
TEST(CclientLibrary, EveryEntryPointCanBeBoundByName) {
    const std::string path = fl::test::BuiltLibrary("libcclient.so").string();
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name : {"setup_mm_callbacks",
                             "mail_parameters",
                             "mail_open",
                             "mail_gwinit",
                             "mail_swaplet",
                             "mail_close_full",
                             "mail_ping",
                             "mail_gwlist",
                             "mail_gwcreate",
                             "mail_rename",
                             "mail_delete",
                             "imap_getacl",
                             "imap_myrights",
                             "imap_setacl",
                             "imap_deleteacl",
                             "mail_flag",
                             "mail_fetch_body",
                             "mail_append_put",
                             "mail_stream_uidplus",
                             "mail_fetch_flags",
                             "mail_elt",
                             "mail_gwuserlist",
                             "mail_gc",
                             "mail_stream_nmsgs",
                             "mail_stream_uid_validity",
                             "mail_stream_mailbox",
                             "mail_stream_local",
                             "mail_swaplet_signature"}) {
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    }
    // Nothing of the C++ inside leaks out.
    EXPECT_EQ(dlsym(library, "_ZN7cclient6Stream4OpenEl"), nullptr);
    // setup_mm_callbacks accepts each of these ten indices with a null callback and returns 0 for
    // index 2. The call goes through the linked library, not through the handle from dlopen.
    for (long index : {8L, 6L, 1L, 4L, 16L, 17L, 18L, 7L, 14L, 3L}) {
        EXPECT_EQ(setup_mm_callbacks(index, nullptr), 1) << index;
    }
    EXPECT_EQ(setup_mm_callbacks(2, nullptr), 0);
    dlclose(library);
}

}  // namespace
}  // namespace cclient::test
