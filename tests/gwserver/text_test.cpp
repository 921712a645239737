// The small pieces of the server: rights letters, sets, dates, names, header sections, proofs,
// passwords and signatures.
#include <gtest/gtest.h>

#include "gwserver/base64.h"
#include "gwserver/imap_text.h"
#include "gwserver/mailbox_names.h"
#include "gwserver/message_sections.h"
#include "gwserver/password.h"
#include "gwserver/proof.h"
#include "gwserver/rights.h"
#include "gwserver/sequence_set.h"
#include "gwserver/signing.h"

namespace gw {
namespace {

TEST(Rights, LettersBothWays) {
    EXPECT_EQ(FormatRights(kAllRights), "lrswipcda");
    EXPECT_EQ(FormatRights(0), "");
    struct Row {
        const char* letters;
        std::optional<Rights> rights;
    };
    const Row rows[] = {
        {"arl", kRightAdmin | kRightRead | kRightLookup},
        {"", 0},
        {"kx", kRightCreate},  // newer letters map onto c
        {"te", kRightDelete},  // and onto d
        {"lrz", std::nullopt},
        {"L", std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.letters);
        EXPECT_EQ(ParseRightsStrict(r.letters), r.rights);
    }
}

TEST(SequenceSet, MembershipWithStar) {
    struct Row {
        const char* set;
        std::uint32_t star;
        std::vector<std::uint32_t> in;
        std::vector<std::uint32_t> out;
    };
    const Row rows[] = {
        {"1:3,7", 10, {1, 2, 3, 7}, {4, 8}},
        {"5:*", 9, {5, 9}, {4}},
        {"*:5", 9, {5, 9}, {4}},
        {"559:*", 100, {100}, {99}},  // past the end still names the last message
        {"*", 4, {4}, {3}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.set);
        auto s = SequenceSet::Parse(r.set);
        ASSERT_TRUE(s);
        for (auto v : r.in)
            EXPECT_TRUE(s->Contains(v, r.star)) << v;
        for (auto v : r.out)
            EXPECT_FALSE(s->Contains(v, r.star)) << v;
    }
    for (const char* bad : {"", "0", "1,", ",1", "1:", "a", "1:2:3", "4294967296", "01"})
        EXPECT_FALSE(SequenceSet::Parse(bad)) << bad;
    EXPECT_EQ(FormatSet({1, 2, 3, 5, 7, 8}), "1:3,5,7:8");
}

TEST(InternalDate, ParsesAndFormats) {
    struct Row {
        const char* text;
        std::int64_t seconds;
        int offset;
        const char* formatted;
    };
    const Row rows[] = {
        {"01-Feb-2020 10:20:30 +0100", 1580548830, 60, " 1-Feb-2020 10:20:30 +0100"},
        {" 1-feb-2020 10:20:30 +0100", 1580548830, 60, " 1-Feb-2020 10:20:30 +0100"},
        {"1-Feb-2020 10:20:30 +0100", 1580548830, 60, " 1-Feb-2020 10:20:30 +0100"},
        {"31-Dec-1999 23:59:59 -0830", 946715399, -510, "31-Dec-1999 23:59:59 -0830"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        auto d = ParseInternalDate(r.text);
        ASSERT_TRUE(d);
        EXPECT_EQ(*d, (InternalDate{r.seconds, r.offset}));
        EXPECT_EQ(FormatInternalDate(*d), r.formatted);
    }
    for (const char* bad :
         {"", "01-Foo-2020 10:20:30 +0100", "01-Feb-2020 10:20:30", "32-Feb-2020 10:20:30 +0100",
          "01-Feb-2020 10:20:30 +01000", "01-Feb-2020 24:00:00 +0100"})
        EXPECT_FALSE(ParseInternalDate(bad)) << bad;
}

TEST(ImapText, QuotingAndFlags) {
    EXPECT_EQ(QuoteString("a \"b\" \\c"), "\"a \\\"b\\\" \\\\c\"");
    EXPECT_EQ(QuoteString("caf\xC3\xA9"), "{5}\r\ncaf\xC3\xA9");
    EXPECT_EQ(AString("alice"), "alice");
    EXPECT_EQ(AString("nil"), "\"nil\"");
    EXPECT_EQ(AString(""), "\"\"");
    EXPECT_EQ(CanonicalFlag("\\seen"), "\\Seen");
    EXPECT_EQ(CanonicalFlag("$Label1"), "$Label1");
    EXPECT_FALSE(CanonicalFlag("\\Recent"));
    EXPECT_FALSE(CanonicalFlag("a(b"));
}

// The definition itself, by recursion: slow, and obviously what a LIST pattern means.
bool ByDefinition(std::string_view n, std::string_view p) {
    if (p.empty()) return n.empty();
    if (p[0] == '*' || p[0] == '%') {
        for (std::size_t take = 0; take <= n.size(); ++take) {
            if (take > 0 && p[0] == '%' && n[take - 1] == '/') break;
            if (ByDefinition(n.substr(take), p.substr(1))) return true;
        }
        return false;
    }
    return !n.empty() && n[0] == p[0] && ByDefinition(n.substr(1), p.substr(1));
}

// Every name of up to five characters over "ab/" against every pattern of up to five over
// "ab/*%": the fast matcher agrees with the definition.
TEST(ListPattern, AgreesWithTheDefinitionOnEverySmallCase) {
    auto all = [](std::string_view alphabet, std::size_t longest) {
        std::vector<std::string> out{""};
        for (std::size_t at = 0; at < out.size(); ++at) {
            if (out[at].size() == longest) continue;
            for (char c : alphabet)
                out.push_back(out[at] + c);
        }
        return out;
    };
    const std::vector<std::string> names = all("ab/", 5);
    const std::vector<std::string> patterns = all("ab/*%", 5);
    int disagreements = 0;
    for (const std::string& pattern : patterns) {
        for (const std::string& name : names) {
            if (MatchesPattern(name, pattern) == ByDefinition(name, pattern)) continue;
            ADD_FAILURE() << "name \"" << name << "\" pattern \"" << pattern << "\"";
            if (++disagreements == 10) return;
        }
    }
}

TEST(MailboxNames, PatternsAndNames) {
    struct Row {
        const char* name;
        const char* pattern;
        bool match;
    };
    const Row rows[] = {
        {"INBOX", "*", true},      {"a/b/c", "a/*", true},
        {"a/b/c", "a/%", false},   {"a/b", "a/%", true},
        {"user", "%", true},       {"user/bob", "%", false},
        {"Contacts", "C%s", true}, {"abc", "a%%*c", true},
        {"abc", "abcd", false},    {"", "", true},
        {"a/b", "a*b", true},      {"a/b", "a%b", false},
        {"aXbXc", "*b*c", true},   {"aXbXc", "*c*b", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(MatchesPattern(r.name, r.pattern), r.match) << r.name << " " << r.pattern;
    // Adversarial patterns: alternating wildcards and letters that never finish matching.
    EXPECT_FALSE(
        MatchesPattern(std::string(900, 'a'), std::string(50, '*') + "b" + std::string(50, '%')));
    std::string alternating;
    for (int i = 0; i < 500; ++i)
        alternating += "*a";
    EXPECT_FALSE(MatchesPattern(std::string(1000, 'a'), alternating + "b"));

    EXPECT_EQ(CanonicalMailboxName("inbox"), "INBOX");
    EXPECT_EQ(CanonicalMailboxName("Inbox/Sub"), "INBOX/Sub");
    EXPECT_EQ(CanonicalMailboxName("Inboxes"), "Inboxes");
    for (const char* bad : {"", "/a", "a/", "a//b", "a*", "a%b", "a\nb", "Foo/../Bar", "..", ".",
                            "a/./b", "a/..", "../etc"})
        EXPECT_FALSE(ValidMailboxName(bad)) << bad;
    EXPECT_EQ(Ancestors("a/b/c"), (std::vector<std::string>{"a", "a/b"}));
    EXPECT_TRUE(InSubtree("a/b", "a"));
    EXPECT_FALSE(InSubtree("ab", "a"));
}

TEST(MessageSections, HeaderTextAndFields) {
    const std::string m =
        "From: a@b\r\nSubject: one\r\n two\r\nX-Other: x\r\n\r\nbody\r\n\r\nmore\r\n";
    EXPECT_EQ(HeaderSection(m), "From: a@b\r\nSubject: one\r\n two\r\nX-Other: x\r\n\r\n");
    EXPECT_EQ(TextSection(m), "body\r\n\r\nmore\r\n");
    EXPECT_EQ(HeaderFields(m, {"subject"}, false), "Subject: one\r\n two\r\n\r\n");
    EXPECT_EQ(HeaderFields(m, {"SUBJECT", "from"}, true), "X-Other: x\r\n\r\n");
    EXPECT_EQ(HeaderFields(m, {"Missing"}, false), "\r\n");
    EXPECT_EQ(HeaderSection("no header end"), "no header end");
    EXPECT_EQ(TextSection("no header end"), "");
    EXPECT_EQ(TextSection("A: b\n\nbare lf"), "bare lf");
}

TEST(GreetingProof, KnownAnswers) {
    EXPECT_EQ(GreetingProof("Ab3dEf7hIj9kLm1n", "GW", "GroupWare"), "R1dI6T/AVCwAuB6SXWAT72Le");
    EXPECT_EQ(GreetingProof("c", "XY", "Suffix123"), "WFlD2q8P+tZCAn9G05LFeotg");
    EXPECT_EQ(Base64Decode("R1dI6T/AVCwAuB6SXWAT72Le")->size(), 18u);
    EXPECT_FALSE(Base64Decode("abc"));
}

TEST(Password, SaltedHashVerifies) {
    std::string a = HashPassword("secret", 1000);
    std::string b = HashPassword("secret", 1000);
    EXPECT_NE(a, b);  // salted
    EXPECT_EQ(a.find("secret"), std::string::npos);
    EXPECT_TRUE(VerifyPassword("secret", a));
    EXPECT_FALSE(VerifyPassword("Secret", a));
    for (const char* bad : {"", "secret", "pbkdf2-sha256$x$a$b", "pbkdf2-sha256$10$AAAA$AAAA"})
        EXPECT_FALSE(VerifyPassword("secret", bad)) << bad;
}

TEST(Signing, SignsAndVerifiesEd25519) {
    KeyPair k = GenerateKeyPair();
    auto sig = SignEd25519(k.private_pem, "installer bytes");
    ASSERT_TRUE(sig);
    EXPECT_EQ(sig->size(), 64u);
    EXPECT_TRUE(VerifyEd25519(k.public_pem, "installer bytes", *sig));
    EXPECT_FALSE(VerifyEd25519(k.public_pem, "installer bytes!", *sig));
    EXPECT_FALSE(VerifyEd25519(GenerateKeyPair().public_pem, "installer bytes", *sig));
    EXPECT_FALSE(SignEd25519("not a key", "x"));
}

}  // namespace
}  // namespace gw
