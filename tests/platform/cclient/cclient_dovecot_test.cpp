// The standard calls of the library against a real Dovecot.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/cclient/cclient.h"
#include "tests/platform/cclient/dovecot_server.h"
#include "tests/platform/cclient/recorder.h"
#include "tests/support/test_paths.h"

namespace cclient::test {
namespace {

using Lines = std::vector<std::string>;

struct StreamCloser {
    void operator()(CCSTREAM* stream) const { mail_close_full(stream, 0); }
};
using StreamPtr = std::unique_ptr<CCSTREAM, StreamCloser>;

std::string Message(int n, size_t body_size = 200) {
    std::string text = "From: alice@example.com\r\nSubject: message " + std::to_string(n) +
                       "\r\nMessage-ID: <" + std::to_string(n) + "@test>\r\n\r\n";
    while (text.size() < body_size)
        text += "line of text number " + std::to_string(n) + "\r\n";
    return text;
}

std::string& HandedText() {
    static std::string text;
    return text;
}

void KeepHandedText(CCSTREAM*, const char* data, unsigned long length) {
    HandedText().assign(data, length);
}

class CclientDovecot : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = DovecotServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
        InstallRecorder();
        server_ = std::make_unique<DovecotServer>();
    }

    void TearDown() override {
        if (HasFailure() && server_) std::cerr << "Dovecot log:\n" << server_->Log();
    }

    StreamPtr Open(const std::string& folder = "", long options = 0) {
        return StreamPtr(mail_open(nullptr, server_->Spec(folder).c_str(),
                                   folder.empty() ? options | OP_HALFOPEN : options));
    }

    // Appends `count` messages to `folder` and returns their UIDs.
    std::vector<unsigned long> Fill(CCSTREAM* stream, const std::string& folder, int count,
                                    const char* flags = nullptr) {
        std::vector<unsigned long> uids;
        for (int i = 1; i <= count; ++i) {
            const std::string text = Message(i);
            uids.push_back(mail_append_put(stream, server_->Spec(folder).c_str(), flags,
                                           "Tue, 4 Mar 2003 10:00:00 +0100", text.data(),
                                           text.size()));
        }
        return uids;
    }

    std::unique_ptr<DovecotServer> server_;
};

TEST_F(CclientDovecot, AppendSelectAndFetch) {
    StreamPtr account = Open();
    ASSERT_TRUE(account) << ::testing::PrintToString(Recorded().errors);
    const std::vector<unsigned long> uids = Fill(account.get(), "INBOX", 3, "\\SEEN");
    EXPECT_EQ(uids, (std::vector<unsigned long>{1, 2, 3}));
    ASSERT_EQ(mail_status(account.get(), "INBOX"), 1);

    StreamPtr inbox = Open("INBOX");
    ASSERT_TRUE(inbox);
    EXPECT_EQ(mail_stream_nmsgs(inbox.get()), 3u);
    EXPECT_NE(mail_stream_uid_validity(inbox.get()), 0u);
    EXPECT_EQ(EventsStartingWith("status"),
              Lines{"status INBOX flags 0x1f messages 3 uidnext 4 uidvalidity " +
                    std::to_string(mail_stream_uid_validity(inbox.get()))});
    EXPECT_EQ(std::string(mail_stream_mailbox(inbox.get())), server_->Spec("INBOX"));
    EXPECT_NE(mail_stream_local(inbox.get()), mail_stream_local(account.get()));

    ASSERT_EQ(mail_fetch_flags(inbox.get(), "1:*", ST_UID), 1);
    for (unsigned long n = 1; n <= 3; ++n) {
        const CCELT* elt = mail_elt(inbox.get(), n);
        ASSERT_NE(elt, nullptr);
        EXPECT_EQ(elt->uid, uids[n - 1]);
        EXPECT_EQ(elt->seen, 1);
        EXPECT_EQ(elt->deleted, 0);
    }
    unsigned long length = 0;
    const char* text = mail_fetch_body(inbox.get(), uids[1], nullptr, &length, FT_UID | FT_PEEK);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, length), Message(2));
    mail_gc(inbox.get(), GC_TEXTS);
    const char* header = mail_fetch_body(inbox.get(), 1, "HEADER", &length, FT_PEEK);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(std::string(header, length), Message(1).substr(0, Message(1).find("\r\n\r\n") + 4));

    // With a gets handler the text goes to it and the stream keeps nothing.
    mail_parameters(inbox.get(), SET_GETS, reinterpret_cast<void*>(&KeepHandedText));
    text = mail_fetch_body(inbox.get(), uids[2], nullptr, &length, FT_UID | FT_PEEK);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(HandedText(), Message(3));
    mail_parameters(inbox.get(), SET_GETS, nullptr);
    text = mail_fetch_body(inbox.get(), uids[2], nullptr, &length, FT_UID | FT_PEEK);
    EXPECT_EQ(std::string(text, length), Message(3));
    EXPECT_EQ(Recorded().errors, Lines{});
}

TEST_F(CclientDovecot, PeekLeavesSeenAloneAndPlainFetchSetsIt) {
    StreamPtr account = Open();
    ASSERT_TRUE(account);
    const std::vector<unsigned long> uids = Fill(account.get(), "INBOX", 2);
    StreamPtr inbox = Open("INBOX");
    ASSERT_TRUE(inbox);
    ASSERT_NE(mail_fetch_body(inbox.get(), uids[0], nullptr, nullptr, FT_UID | FT_PEEK), nullptr);
    ASSERT_NE(mail_fetch_body(inbox.get(), uids[1], nullptr, nullptr, FT_UID), nullptr);
    // Ask a second connection, so the answer is the server's and not this stream's cache.
    StreamPtr other = Open("INBOX");
    ASSERT_EQ(mail_fetch_flags(other.get(), "1:*", ST_UID), 1);
    EXPECT_EQ(mail_elt(other.get(), 1)->seen, 0);
    EXPECT_EQ(mail_elt(other.get(), 2)->seen, 1);
}

TEST_F(CclientDovecot, DeletedFlagAndExpungeOnClose) {
    StreamPtr account = Open();
    ASSERT_TRUE(account);
    const std::vector<unsigned long> uids = Fill(account.get(), "INBOX", 5);
    StreamPtr inbox = Open("INBOX");
    ASSERT_TRUE(inbox);
    const std::string set =
        std::to_string(uids[1]) + "," + std::to_string(uids[3]) + ":" + std::to_string(uids[4]);
    ASSERT_EQ(mail_flag(inbox.get(), set.c_str(), "\\Deleted", ST_UID | ST_SILENT | ST_SET), 1);
    ASSERT_EQ(
        mail_flag(inbox.get(), std::to_string(uids[4]).c_str(), "\\Deleted", ST_UID | ST_SILENT),
        1);
    StreamPtr other = Open("INBOX");
    ASSERT_EQ(mail_fetch_flags(other.get(), "1:*", ST_UID), 1);
    std::vector<int> deleted;
    for (unsigned long n = 1; n <= 5; ++n)
        deleted.push_back(mail_elt(other.get(), n)->deleted);
    EXPECT_EQ(deleted, (std::vector<int>{0, 1, 0, 1, 0}));
    other.reset();

    mail_close_full(inbox.release(), CL_EXPUNGE);
    StreamPtr after = Open("INBOX");
    ASSERT_TRUE(after);
    EXPECT_EQ(mail_stream_nmsgs(after.get()), 3u);
    ASSERT_EQ(mail_fetch_flags(after.get(), "1:*", ST_UID), 1);
    std::vector<unsigned long> left;
    for (unsigned long n = 1; n <= 3; ++n)
        left.push_back(mail_elt(after.get(), n)->uid);
    EXPECT_EQ(left, (std::vector<unsigned long>{uids[0], uids[2], uids[4]}));
    EXPECT_EQ(Recorded().errors, Lines{});
}

TEST_F(CclientDovecot, ExpungesSeenByAnotherConnectionReachTheCache) {
    StreamPtr account = Open();
    ASSERT_TRUE(account);
    const std::vector<unsigned long> uids = Fill(account.get(), "INBOX", 3);
    StreamPtr watcher = Open("INBOX");
    StreamPtr remover = Open("INBOX");
    ASSERT_TRUE(watcher && remover);
    ASSERT_EQ(mail_fetch_flags(watcher.get(), "1:*", ST_UID), 1);
    ASSERT_EQ(mail_flag(remover.get(), std::to_string(uids[0]).c_str(), "\\Deleted",
                        ST_UID | ST_SILENT | ST_SET),
              1);
    mail_close_full(remover.release(), CL_EXPUNGE);
    Fill(account.get(), "INBOX", 1);
    ASSERT_EQ(mail_ping(watcher.get()), 1);
    EXPECT_EQ(mail_stream_nmsgs(watcher.get()), 3u);
    EXPECT_EQ(mail_elt(watcher.get(), 1)->uid, uids[1]);
    EXPECT_EQ(mail_elt(watcher.get(), 3)->uid, 0u);  // new, not fetched yet
    EXPECT_EQ(EventsStartingWith("expunged"), Lines{"expunged 1"});
}

TEST_F(CclientDovecot, FoldersCreateListRenameDelete) {
    StreamPtr account = Open();
    ASSERT_TRUE(account);
    ASSERT_EQ(mail_create(account.get(), "Work"), 1);
    ASSERT_EQ(mail_create(account.get(), server_->Spec("Work/Sub").c_str()), 1);
    ASSERT_EQ(
        mail_rename(account.get(), server_->Spec("Work").c_str(), server_->Spec("Job").c_str()), 1);
    ASSERT_EQ(mail_list(account.get(), "", "*"), 1);
    Lines listed = EventsStartingWith("list");
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (Lines{"list / INBOX 0x20", "list / Job 0x10", "list / Job/Sub 0x20"}));

    ASSERT_EQ(mail_delete(account.get(), server_->Spec("Job/Sub").c_str()), 1);
    EXPECT_EQ(mail_delete(account.get(), "Nope"), 0);
    EXPECT_EQ(mail_create(account.get(), "Job"), 0);
    ASSERT_EQ(Recorded().errors.size(), 2u);
    EXPECT_TRUE(Recorded().errors[0].starts_with("Mailbox doesn't exist: Nope"))
        << Recorded().errors[0];
    EXPECT_TRUE(Recorded().errors[1].starts_with("Mailbox already exists")) << Recorded().errors[1];
}

TEST_F(CclientDovecot, ModifiedUtf7NamesTravelUnchanged) {
    FL_REQUIRE_CORPORA();
    std::ifstream in(fl::test::CorporaDir() / "imap-mutf7" / "vectors.json");
    const nlohmann::json corpus = nlohmann::json::parse(in);
    std::vector<std::string> names;
    for (const auto& v : corpus["vectors"]) {
        if (v["direction"] != "both" || !v["decoded"].is_string()) continue;
        const std::string encoded = v["encoded"];
        const std::string decoded = v["decoded"];
        // Names of control characters, list wildcards or an empty name are refused by the server
        // itself, which is not what this test is about.
        const bool plain = std::none_of(decoded.begin(), decoded.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u < 0x20 || u == 0x7f || c == '%' || c == '*';
        });
        if (!plain || encoded.empty() || encoded == "(same character)") continue;
        if (std::find(names.begin(), names.end(), encoded) == names.end()) names.push_back(encoded);
    }
    // Every printable character but the list wildcards, quotes and backslashes included.
    std::string printable;
    for (char c = 0x20; c < 0x7f; ++c) {
        if (c != '&' && c != '%' && c != '*' && c != '/') printable += c;
    }
    names.push_back(printable);
    ASSERT_GT(names.size(), 20u);

    StreamPtr account = Open();
    ASSERT_TRUE(account);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(mail_create(account.get(), ("T/" + name).c_str()), 1);
    }
    ASSERT_EQ(mail_list(account.get(), "T/", "*"), 1);
    const Lines listed = EventsStartingWith("list");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string expected = "list / T/" + name + " ";
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const std::string& line) {
            return line.starts_with(expected);
        }));
        EXPECT_EQ(mail_status(account.get(), ("T/" + name).c_str()), 1);
    }
    EXPECT_EQ(EventsStartingWith("status").size(), names.size());
    EXPECT_EQ(Recorded().errors, Lines{});
}

TEST_F(CclientDovecot, AccessControlLists) {
    StreamPtr account = Open();
    ASSERT_TRUE(account);
    ASSERT_EQ(mail_create(account.get(), "Shared"), 1);
    ASSERT_EQ(imap_setacl(account.get(), "Shared", "bob", "lr"), 1);
    ASSERT_EQ(imap_setacl(account.get(), server_->Spec("Shared").c_str(), "anyone", "l"), 1);
    ASSERT_EQ(imap_getacl(account.get(), "Shared"), 1);
    ASSERT_EQ(imap_deleteacl(account.get(), "Shared", "bob"), 1);
    ASSERT_EQ(imap_getacl(account.get(), "Shared"), 1);
    ASSERT_EQ(imap_myrights(account.get(), "Shared"), 1);
    const Lines acl = EventsStartingWith("acl");
    ASSERT_EQ(acl.size(), 2u);
    EXPECT_NE(acl[0].find(" bob=lr"), std::string::npos) << acl[0];
    EXPECT_NE(acl[0].find(" anyone=l"), std::string::npos) << acl[0];
    EXPECT_EQ(acl[1].find("bob="), std::string::npos) << acl[1];
    const Lines rights = EventsStartingWith("myrights");
    ASSERT_EQ(rights.size(), 1u);
    EXPECT_TRUE(rights[0].starts_with("myrights Shared lrws")) << rights[0];
    EXPECT_EQ(imap_setacl(account.get(), "Missing", "bob", "lr"), 0);
    EXPECT_EQ(Recorded().errors.size(), 1u);
}

TEST_F(CclientDovecot, LargeMessageRoundTrip) {
    StreamPtr account = Open();
    ASSERT_TRUE(account);
    const std::string big = Message(7, 3 * 1024 * 1024);
    const unsigned long uid =
        mail_append_put(account.get(), "INBOX", nullptr, nullptr, big.data(), big.size());
    ASSERT_NE(uid, 0u);
    StreamPtr inbox = Open("INBOX", OP_READONLY);
    ASSERT_TRUE(inbox);
    unsigned long length = 0;
    const char* text = mail_fetch_body(inbox.get(), uid, nullptr, &length, FT_UID | FT_PEEK);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, big.size());
    EXPECT_TRUE(std::string(text, length) == big);
}

TEST_F(CclientDovecot, ServerRefusalsCarryTheServersText) {
    Recorded().password = "wrong";
    EXPECT_FALSE(Open());
    EXPECT_EQ(Recorded().errors, Lines{"Authentication failed."});

    InstallRecorder();
    mail_parameters(nullptr, SET_CLOSEONERROR, reinterpret_cast<void*>(1L));
    EXPECT_FALSE(Open("Nope"));
    ASSERT_EQ(Recorded().errors.size(), 1u);
    EXPECT_TRUE(Recorded().errors[0].starts_with("Mailbox doesn't exist: Nope"))
        << Recorded().errors[0];

    InstallRecorder();
    StreamPtr account = Open();
    ASSERT_TRUE(account);
    char version[16] = "1.0";
    char challenge[32] = "abc";
    EXPECT_EQ(mail_gwinit(account.get(), version, challenge), 0);
    EXPECT_EQ(Recorded().errors, Lines{"Server 127.0.0.1," + std::to_string(server_->port()) +
                                       " does not support GroupWare commands"});
    EXPECT_EQ(mail_ping(account.get()), 1);
}

// Dovecot as shipped offers STARTTLS and refuses passwords in clear. The client takes TLS before
// any credential, refuses the self-signed certificate, and logs in with AUTHENTICATE PLAIN once
// the account pins the certificate's fingerprint.
TEST(CclientDovecotAsShipped, StartTlsWithAPinnedCertificate) {
    if (const std::string why = DovecotServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    InstallRecorder();
    DovecotServer server(/*tls=*/true);
    const std::string peer = "127.0.0.1," + std::to_string(server.port());
    EXPECT_EQ(mail_open(nullptr, server.Spec().c_str(), OP_HALFOPEN), nullptr);
    EXPECT_EQ(Recorded().errors,
              Lines{"Certificate of " + peer + " not accepted: self-signed certificate"});
    EXPECT_TRUE(Recorded().logins.empty());

    InstallRecorder();
    mail_parameters(nullptr, SET_TLSFINGERPRINT, const_cast<char*>(server.fingerprint().c_str()));
    StreamPtr stream(mail_open(nullptr, server.Spec("INBOX").c_str(), 0));
    ASSERT_TRUE(stream) << ::testing::PrintToString(Recorded().errors) << server.Log();
    const std::string text = Message(1);
    EXPECT_EQ(mail_append_put(stream.get(), "INBOX", nullptr, nullptr, text.data(), text.size()),
              1u);
    EXPECT_EQ(Recorded().errors, Lines{});
    stream.reset();
    // The login went as AUTHENTICATE PLAIN over TLS: Dovecot names the mechanism and TLS.
    const std::string log = server.Log();
    EXPECT_NE(log.find("method=PLAIN"), std::string::npos) << log;
    EXPECT_NE(log.find("TLS"), std::string::npos) << log;
}

}  // namespace
}  // namespace cclient::test
