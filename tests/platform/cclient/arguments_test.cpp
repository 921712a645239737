// Texts the caller hands over: mailbox specifications, append dates, sequence sets, flag lists
// and body sections.

#include <gtest/gtest.h>

#include <string>

#include "platform/cclient/append_date.h"
#include "platform/cclient/mailbox_spec.h"
#include "platform/cclient/raw_arguments.h"

namespace cclient {
namespace {

MailboxSpec Spec(std::string host, uint16_t port, bool ssl, bool novalidate, std::string user,
                 std::string folder) {
    return MailboxSpec{std::move(host), port, ssl, novalidate, std::move(user), std::move(folder)};
}

TEST(MailboxSpec, ParsesWhatThePlugInBuilds) {
    const struct {
        std::string text;
        MailboxSpec expected;
        std::string canonical;
    } cases[] = {
        {"{mail.example.com:143/imap/novalidate-cert/user=\"alice\"}",
         Spec("mail.example.com", 143, false, true, "alice", ""),
         "{mail.example.com:143/imap/novalidate-cert/user=\"alice\"}"},
        {"{mail.example.com:993/imap/ssl/novalidate-cert/user=\"alice\"}Contacts/Work",
         Spec("mail.example.com", 993, true, true, "alice", "Contacts/Work"),
         "{mail.example.com:993/imap/ssl/novalidate-cert/user=\"alice\"}Contacts/Work"},
        {"{host/imap/ssl}INBOX", Spec("host", 993, true, false, "", "INBOX"),
         "{host:993/imap/ssl}INBOX"},
        {"{host}", Spec("host", 143, false, false, "", ""), "{host:143/imap}"},
        {"{[::1]:1430/IMAP4rev1/user=bob}x", Spec("::1", 1430, false, false, "bob", "x"),
         "{[::1]:1430/imap/user=\"bob\"}x"},
        // A quoted user ends only at a quote that ends the option.
        {"{h/user=\"DOM\\a\"b}\"/service=imap}F}", Spec("h", 143, false, false, "DOM\\a\"b}", "F}"),
         "{h:143/imap/user=\"DOM\\a\"b}\"}F}"},
        {"{h/novalidate-cert/validate-cert}", Spec("h", 143, false, false, "", ""), "{h:143/imap}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = ParseMailboxSpec(c.text);
        ASSERT_TRUE(parsed.ok()) << parsed.error();
        EXPECT_EQ(parsed.value(), c.expected);
        EXPECT_EQ(CanonicalMailbox(parsed.value(), parsed.value().folder), c.canonical);
    }
}

TEST(MailboxSpec, RefusesWhatItCannotHonour) {
    const struct {
        std::string text;
        std::string why;
    } cases[] = {
        {"INBOX", "no \"{\""},
        {"{host", "no \"}\""},
        {"{host:0}", "bad port"},
        {"{host:65536}", "bad port"},
        {"{host:x}", "bad port"},
        {"{}", "bad host"},
        {"{ho st}", "bad host"},
        {"{h/pop3}", "unknown option /pop3"},
        {"{h/service=pop3}", "unsupported service"},
        {"{h/tls}", "unknown option /tls"},
        {"{h/user=}", "empty user"},
        {"{h/user=\"open}", "unclosed quote"},
        {"{[::1}", "unclosed \"[\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = ParseMailboxSpec(c.text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error(), "Invalid mailbox specification (" + c.why + "): " + c.text);
    }
}

TEST(MailboxSpec, MailboxArgumentsMustNameTheStreamsServer) {
    const MailboxSpec server = Spec("Mail.Example.com", 143, false, true, "alice", "");
    EXPECT_EQ(
        ServerMailboxName("{mail.example.com:143/imap/novalidate-cert/user=\"alice\"}A/B", server)
            .value(),
        "A/B");
    EXPECT_EQ(ServerMailboxName("Plain/Name", server).value(), "Plain/Name");
    for (const char* other : {"{other:143/imap/user=\"alice\"}A", "{mail.example.com:144}A",
                              "{mail.example.com/ssl}A", "{mail.example.com/user=bob}A"}) {
        SCOPED_TRACE(other);
        auto name = ServerMailboxName(other, server);
        ASSERT_FALSE(name.ok());
        EXPECT_EQ(name.error(),
                  std::string("Mailbox ") + other + " is not on this stream's server");
    }
}

TEST(AppendDate, ConvertsToTheImapForm) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"Tue, 4 Mar 2003 10:00:00 +0100", "04-Mar-2003 10:00:00 +0100"},
        {"Sat, 29 Feb 2020 23:59:60 -0930", "29-Feb-2020 23:59:60 -0930"},
        {"4 Mar 2003 9:05 GMT", "04-Mar-2003 09:05:00 +0000"},
        {"  Mon,  1  jan 99 00:00:00 PDT (Pacific)", "01-Jan-1999 00:00:00 -0700"},
        {"1 Jan 49 00:00:00 EST", "01-Jan-2049 00:00:00 -0500"},
        {"04-Mar-2003 10:00:00 +0100", "04-Mar-2003 10:00:00 +0100"},
        {" 4-Mar-2003 10:00:00 -0000", "04-Mar-2003 10:00:00 +0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        auto converted = ToImapDateTime(c.in);
        ASSERT_TRUE(converted.ok()) << converted.error();
        EXPECT_EQ(converted.value(), c.out);
    }
    for (const char* bad :
         {"", "yesterday", "Tue, 30 Feb 2003 10:00:00 +0100", "29 Feb 2021 10:00:00 +0000",
          "4 Mar 2003 24:00:00 +0000", "4 Mar 2003 10:60:00 +0000", "4 Mar 2003 10:00:00 +0160",
          "4 Mar 2003 10:00:00 CET", "4 Mar 2003 10:00:00", "Xyz, 4 Mar 2003 10:00:00 +0000",
          "4 Mar 2003 10:00:00 +0000 trailing", "04-Mar-2003 10:00 +0100", "4 Mar 203 1:00 GMT"}) {
        SCOPED_TRACE(bad);
        auto converted = ToImapDateTime(bad);
        ASSERT_FALSE(converted.ok());
        EXPECT_EQ(converted.error(), std::string("Invalid date: ") + bad);
    }
}

TEST(RawArguments, SequenceSets) {
    auto set = ParseSequenceSet("1:5,7,*,9:3");
    ASSERT_TRUE(set.ok());
    EXPECT_EQ(set.value().ToString(), "1:5,7,*,3:9");
    EXPECT_TRUE(set.value().Contains(4));
    EXPECT_TRUE(set.value().Contains(8));
    EXPECT_FALSE(set.value().Contains(10));
    EXPECT_EQ(ParseSequenceSet("1:*").value().ToString(), "1:*");
    for (const char* bad :
         {"", "0", "1,", ",1", "1:", "a", "1 2", "1:2)", "4294967295", "1\r\nA1 LOGOUT"}) {
        SCOPED_TRACE(bad);
        auto parsed = ParseSequenceSet(bad);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error(), std::string("Invalid sequence: ") + bad);
    }
}

TEST(RawArguments, FlagLists) {
    EXPECT_EQ(ParseFlagList("\\SEEN").value(), (std::vector<std::string>{"\\SEEN"}));
    EXPECT_EQ(ParseFlagList("(\\Seen  $Label1)").value(),
              (std::vector<std::string>{"\\Seen", "$Label1"}));
    EXPECT_TRUE(ParseFlagList("").value().empty());
    EXPECT_EQ(FormatFlagList({"\\Seen", "\\Deleted"}), "(\\Seen \\Deleted)");
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"\\", "Invalid flag: \\"},
        {"\\Seen)", "Invalid flag: \\Seen)"},
        {"a\"b", "Invalid flag: a\"b"},
        {"\\*", "Invalid flag: \\*"},
        {"(\\Seen", "Invalid flag list: (\\Seen"},
        {"\\Seen\r\nA1", "Invalid flag: \\Seen\r\nA1"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        auto parsed = ParseFlagList(c.text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error(), c.error);
    }
}

TEST(RawArguments, BodySections) {
    EXPECT_EQ(ParseSection("").value(), "");
    EXPECT_EQ(ParseSection("1.2").value(), "1.2");
    EXPECT_EQ(ParseSection("header").value(), "HEADER");
    EXPECT_EQ(ParseSection("2.Text").value(), "2.TEXT");
    for (const char* bad : {"0", "1.", ".1", "HEADER.1", "TEXT.HEADER", "1 2", "1]", "X"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseSection(bad).ok());
    }
}

}  // namespace
}  // namespace cclient
