// Every call of the library against the reference GroupWare server, the GroupWare ones included.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/md5.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cclient/cclient.h"
#include "tests/gwserver/gwserver_process.h"
#include "tests/platform/cclient/fake_server.h"
#include "tests/platform/cclient/recorder.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace cclient::test {
namespace {

using Lines = std::vector<std::string>;

// Lets StreamPtr close a stream with mail_close_full and no options when it leaves scope; a test
// that needs other close options releases the pointer first, as the expunge step does.
struct StreamCloser {
    void operator()(CCSTREAM* stream) const { mail_close_full(stream, 0); }
};
using StreamPtr = std::unique_ptr<CCSTREAM, StreamCloser>;

// What the server must answer to `challenge`: Base64 of "GW" and MD5(challenge + "GroupWare").
std::string ExpectedProof(const std::string& challenge) {
    // The digest input is the challenge with the literal suffix appended directly, with no
    // separator.
    const std::string text = challenge + "GroupWare";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    // For MD5 the length is 16, so raw holds 18 bytes: the two prefix letters, then the binary
    // digest.
    const std::string raw = "GW" + std::string(reinterpret_cast<char*>(digest), length);
    // Base64 needs 4 characters for each started group of 3 bytes, plus one for the NUL that
    // EVP_EncodeBlock writes; for 18 bytes that is 4 * 6 + 1 = 25.
    std::string out(4 * ((raw.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(raw.data()),
                                  static_cast<int>(raw.size()));
    // EVP_EncodeBlock returns the count without the NUL, 24 here, so the resize drops the
    // terminator and the result has the length the greeting test expects.
    out.resize(static_cast<size_t>(n));
    return out;
}

// The words of a line in order, for answers whose entries come in no fixed order.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    // Sorting makes two lines compare equal when they hold the same words in any order; repeated
    // words still count.
    std::sort(words.begin(), words.end());
    return words;
}

// Reads the file's bytes unchanged in binary mode, for comparison with data the client received; a
// missing file yields an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class CclientGwServer : public ::testing::Test {
protected:
    // Each test gets a fresh recorder, the same three accounts and the same server version, but
    // starts the server itself, so a test that needs extra mailboxes adds them before Start.
    void SetUp() override {
        InstallRecorder();
        server_.AddUser("alice", "secret", "Alice Example", "example.com");
        server_.AddUser("bob", "secret2", "Bob Builder", "example.com");
        server_.AddUser("carol", "secret3", "", "other.org");
        // Admin returns the exit status of the administrative command, 0 on success.
        ASSERT_EQ(server_.Admin({"set-version", "1.0.7"}), 0);
    }

    void TearDown() override {
        // The server's log is printed only for failing tests, which keeps passing runs quiet.
        if (HasFailure()) std::cerr << "gwserver log:\n" << server_.Log();
    }

    std::string Spec(const std::string& folder = "", const std::string& user = "alice",
                     bool tls = false) const {
        return "{127.0.0.1:" + std::to_string(tls ? server_.TlsPort() : server_.Port()) +
               (tls ? "/imap/ssl" : "/imap") + "/user=\"" + user + "\"}" + folder;
    }

    // An empty folder opens a half-open connection with no mailbox selected, for account-wide
    // calls; a folder name selects that folder. A failed open gives an empty StreamPtr.
    StreamPtr Open(const std::string& folder = "", const std::string& user = "alice") {
        return StreamPtr(
            mail_open(nullptr, Spec(folder, user).c_str(), folder.empty() ? OP_HALFOPEN : 0));
    }

    gw::test::GwServerProcess server_;
};

TEST_F(CclientGwServer, GreetingProvesTheServerAndOffersTheVersion) {
    server_.Start();
    StreamPtr account = Open();
    ASSERT_TRUE(account) << ::testing::PrintToString(Recorded().errors);
    // The buffer starts with a shorter value than the server's so the test can show that it gets
    // overwritten.
    char version[16] = "1.0";
    char challenge[32] = "k3J9aQ0pZx7LmN2b";
    ASSERT_EQ(mail_gwinit(account.get(), version, challenge), 1);
    // All 16 bytes are compared: the server's "1.0.7" followed by zeros, so the rest of the buffer
    // is cleared and not merely terminated.
    EXPECT_EQ(std::string(version, 16), std::string("1.0.7") + std::string(11, '\0'));
    // The challenge buffer is replaced in place by the server's proof for that challenge.
    EXPECT_EQ(std::string(challenge), ExpectedProof("k3J9aQ0pZx7LmN2b"));
    EXPECT_EQ(std::string(challenge).size(), 24u);

    // With an empty server version the call still succeeds and leaves the version buffer all
    // zeros.
    ASSERT_EQ(server_.Admin({"set-version", ""}), 0);
    char empty_version[16] = "1.0";
    char again[32] = "x";
    ASSERT_EQ(mail_gwinit(account.get(), empty_version, again), 1);
    EXPECT_EQ(std::string(empty_version, 16), std::string(16, '\0'));
    EXPECT_EQ(Recorded().errors, Lines{});
}

TEST_F(CclientGwServer, FoldersWithClasses) {
    server_.Start();
    StreamPtr account = Open();
    ASSERT_TRUE(account);
    ASSERT_EQ(mail_gwcreate(account.get(), "Contacts", "IPF.Contact"), 1);
    // The folder may also be named by a full mailbox spec, and a name in modified UTF-7 is kept as
    // written.
    ASSERT_EQ(mail_gwcreate(account.get(), Spec("Contacts/Caf&AOk-").c_str(), "IPF.Contact"), 1);
    ASSERT_EQ(mail_gwcreate(account.get(), "Plain", nullptr), 1);
    ASSERT_EQ(mail_create(account.get(), "Deep/Er"), 1);  // missing parent made without class
    // Creating an existing folder fails; this is the single error checked at the end.
    EXPECT_EQ(mail_gwcreate(account.get(), "Contacts", "IPF.Contact"), 0);
    // Renaming the parent carries its child along, and both keep their class, as the sorted list
    // below shows.
    ASSERT_EQ(mail_rename(account.get(), Spec("Contacts").c_str(), Spec("People").c_str()), 1);
    ASSERT_EQ(mail_delete(account.get(), Spec("Plain").c_str()), 1);
    ASSERT_EQ(mail_gwlist(account.get(), "", "*"), 1);
    // Each gwfolder event gives the delimiter, the name, the class ("-" when there is none) and
    // the flags; the server sends them in no fixed order, so they are sorted before comparison.
    Lines folders = EventsStartingWith("gwfolder");
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (Lines{"gwfolder / Deep - 0x0", "gwfolder / Deep/Er - 0x0",
                              "gwfolder / INBOX - 0x0", "gwfolder / People IPF.Contact 0x0",
                              "gwfolder / People/Caf&AOk- IPF.Contact 0x0"}));
    // The pattern People* also matches the child, because * crosses the hierarchy delimiter.
    ASSERT_EQ(mail_list(account.get(), "", "People*"), 1);
    EXPECT_EQ(EventsStartingWith("list"),
              (Lines{"list / People 0x0", "list / People/Caf&AOk- 0x0"}));
    ASSERT_EQ(mail_status(account.get(), "People"), 1);
    EXPECT_EQ(EventsStartingWith("status").size(), 1u);
    ASSERT_EQ(Recorded().errors.size(), 1u);  // the second "Contacts"
}

TEST_F(CclientGwServer, UserList) {
    server_.Start();
    StreamPtr account = Open();
    ASSERT_TRUE(account);
    ASSERT_EQ(mail_gwuserlist(account.get()), 1);
    // The real accounts come first, then an "anyone" entry for all users and one for each domain
    // among the accounts; an empty full name shows as empty parentheses.
    EXPECT_EQ(Recorded().events, (Lines{"user alice (Alice Example)", "user bob (Bob Builder)",
                                        "user carol ()", "user anyone (All users)",
                                        "user anyone@example.com (All users of example.com)",
                                        "user anyone@other.org (All users of other.org)"}));
}

TEST_F(CclientGwServer, PermissionsSeenFromBothSides) {
    // The server creates this folder before Start, owned by the first account and carrying an
    // appointment class.
    server_.AddMailbox("alice", "Calendar", "IPF.Appointment");
    server_.Start();
    StreamPtr alice = Open();
    ASSERT_TRUE(alice);
    ASSERT_EQ(imap_setacl(alice.get(), "Calendar", "bob", "lrsw"), 1);
    ASSERT_EQ(imap_setacl(alice.get(), "Calendar", "anyone@example.com", "l"), 1);
    // This runs before the deleteacl below, so the domain entry is still in the answer.
    ASSERT_EQ(imap_getacl(alice.get(), "Calendar"), 1);
    ASSERT_EQ(imap_myrights(alice.get(), Spec("Calendar").c_str()), 1);
    ASSERT_EQ(imap_deleteacl(alice.get(), "Calendar", "anyone@example.com"), 1);
    // Only getacl and myrights produce events; setting and deleting rights report nothing when
    // they succeed.
    ASSERT_EQ(Recorded().events.size(), 2u);
    // The owner holds every right without any grant; Words compares the entries whatever order the
    // server lists them in.
    EXPECT_EQ(Words(Recorded().events[0]),
              Words("acl Calendar alice=lrswipcda bob=lrsw anyone@example.com=l"));
    EXPECT_EQ(Recorded().events[1], "myrights Calendar lrswipcda");

    // Clears the recorder so the second user's events and errors are counted apart from the first
    // user's.
    InstallRecorder();
    Recorded().user = "bob";
    Recorded().password = "secret2";
    StreamPtr bob = Open("", "bob");
    ASSERT_TRUE(bob) << ::testing::PrintToString(Recorded().errors);
    ASSERT_EQ(mail_gwlist(bob.get(), "", "*"), 1);
    // The other user reaches the shared folder under the user/<owner>/ prefix and sees only the
    // four rights granted to them.
    ASSERT_EQ(imap_myrights(bob.get(), "user/alice/Calendar"), 1);
    EXPECT_EQ(imap_getacl(bob.get(), "user/alice/Calendar"), 0);  // needs "a"
    EXPECT_EQ(imap_setacl(bob.get(), "user/alice/Calendar", "bob", "lrswipcda"), 0);
    const Lines folders = EventsStartingWith("gwfolder");
    EXPECT_NE(std::find(folders.begin(), folders.end(),
                        "gwfolder / user/alice/Calendar IPF.Appointment 0x0"),
              folders.end())
        << ::testing::PrintToString(folders);
    EXPECT_EQ(EventsStartingWith("myrights"), Lines{"myrights user/alice/Calendar lrsw"});
    // The two errors are the refused getacl and setacl.
    EXPECT_EQ(Recorded().errors.size(), 2u);
}

TEST_F(CclientGwServer, MessagesOfAFolderConnection) {
    server_.AddMailbox("alice", "Contacts", "IPF.Contact");
    server_.Start();
    StreamPtr account = Open();
    ASSERT_TRUE(account);
    std::vector<unsigned long> uids;
    // Appending through the half-open account connection into a new folder yields UIDs 1 to 4 in
    // order.
    for (int i = 1; i <= 4; ++i) {
        const std::string text = "Subject: contact " + std::to_string(i) + "\r\n\r\nbody\r\n";
        uids.push_back(mail_append_put(account.get(), Spec("Contacts").c_str(), "\\SEEN",
                                       "Tue, 4 Mar 2003 10:00:00 +0100", text.data(), text.size()));
    }
    EXPECT_EQ(uids, (std::vector<unsigned long>{1, 2, 3, 4}));

    StreamPtr folder = Open("Contacts");
    ASSERT_TRUE(folder);
    EXPECT_EQ(mail_stream_nmsgs(folder.get()), 4u);
    EXPECT_NE(mail_stream_uid_validity(folder.get()), 0u);
    EXPECT_EQ(std::string(mail_stream_mailbox(folder.get())), Spec("Contacts"));
    // The folder stream has its own connection state, separate from the account stream.
    EXPECT_NE(mail_stream_local(folder.get()), mail_stream_local(account.get()));
    // Fetching flags fills the message cache that mail_elt reads below.
    ASSERT_EQ(mail_fetch_flags(folder.get(), "1:*", ST_UID), 1);
    for (unsigned long n = 1; n <= 4; ++n) {
        EXPECT_EQ(mail_elt(folder.get(), n)->uid, n);
        EXPECT_EQ(mail_elt(folder.get(), n)->seen, 1);
    }
    unsigned long length = 0;
    // With FT_UID the 3 is a UID; FT_PEEK fetches the text without setting \Seen.
    const char* text = mail_fetch_body(folder.get(), 3, nullptr, &length, FT_UID | FT_PEEK);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, length), "Subject: contact 3\r\n\r\nbody\r\n");
    // Resets the stream's gets hook and drops the cached texts; the flag and expunge steps that
    // follow must still work afterwards.
    mail_parameters(folder.get(), SET_GETS, nullptr);
    mail_gc(folder.get(), GC_TEXTS);

    // Marks UIDs 2 and 3 deleted; the next call has no ST_SET and clears the flag on 3 again, so
    // only UID 2 is expunged on close.
    ASSERT_EQ(mail_flag(folder.get(), "2:3", "\\Deleted", ST_UID | ST_SILENT | ST_SET), 1);
    ASSERT_EQ(mail_flag(folder.get(), "3", "\\Deleted", ST_UID | ST_SILENT), 1);
    // release() hands the stream to an explicit close with CL_EXPUNGE, so the StreamPtr does not
    // close it a second time.
    mail_close_full(folder.release(), CL_EXPUNGE);
    StreamPtr after = Open("Contacts");
    ASSERT_TRUE(after);
    ASSERT_EQ(mail_fetch_flags(after.get(), "1:*", ST_UID), 1);
    ASSERT_EQ(mail_stream_nmsgs(after.get()), 3u);
    // After the expunge the sequence numbers shift: message 2 now has UID 3 and message 3 has UID
    // 4.
    EXPECT_EQ(mail_elt(after.get(), 2)->uid, 3u);
    EXPECT_EQ(mail_elt(after.get(), 3)->uid, 4u);
    EXPECT_EQ(Recorded().errors, Lines{});
}

TEST_F(CclientGwServer, InstallerDelivery) {
    fl::test::TempDir dir;
    // A 300 KiB installer whose bytes follow i * 7 truncated to a char, so any misplaced or
    // dropped byte changes the content.
    std::string installer(300 * 1024, '\0');
    for (size_t i = 0; i < installer.size(); ++i)
        installer[i] = static_cast<char>(i * 7);
    std::ofstream(dir / "setup.exe", std::ios::binary) << installer;
    // The key pair and the signature come from the server's own administrative tool; the signature
    // file is later compared byte for byte with what the client receives.
    ASSERT_EQ(server_.Admin({"keygen", "--private", (dir / "key.pem").string(), "--public",
                             (dir / "pub.pem").string()}),
              0);
    ASSERT_EQ(server_.Admin({"sign", "--key", (dir / "key.pem").string(), "--out",
                             (dir / "setup.sig").string(), (dir / "setup.exe").string()}),
              0);
    server_.Start();
    StreamPtr account = Open();
    ASSERT_TRUE(account);
    // Before set-installer the call fails and logs the server's refusal text.
    EXPECT_EQ(mail_swaplet(account.get()), 0);  // nothing offered yet
    EXPECT_EQ(Recorded().errors, Lines{"No installer available"});

    ASSERT_EQ(server_.Admin(
                  {"set-installer", (dir / "setup.exe").string(), (dir / "setup.sig").string()}),
              0);
    ASSERT_EQ(mail_swaplet(account.get()), 1);
    // The event reports the installer's size, and the recorder keeps its bytes for the comparison
    // below.
    EXPECT_EQ(EventsStartingWith("installer"),
              Lines{"installer " + std::to_string(installer.size())});
    EXPECT_TRUE(Recorded().installer == installer);
    unsigned long length = 0;
    const unsigned char* signature = mail_swaplet_signature(account.get(), &length);
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(signature), length),
              ReadFile(dir / "setup.sig"));
    EXPECT_EQ(length, 64u);
}

TEST_F(CclientGwServer, OverTls) {
    // Passing true starts the server with a certificate and a TLS port.
    server_.Start(true);
    // The server's certificate is trusted through the usual override of the trust store.
    fl::test::ScopedEnv trust("SSL_CERT_FILE", server_.CertFile().string());
    StreamPtr account(mail_open(nullptr, Spec("", "alice", true).c_str(), OP_HALFOPEN));
    ASSERT_TRUE(account) << ::testing::PrintToString(Recorded().errors);
    char version[16] = "1.0";
    char challenge[32] = "abcdefghijklmnop";
    EXPECT_EQ(mail_gwinit(account.get(), version, challenge), 1);
    EXPECT_EQ(std::string(challenge), ExpectedProof("abcdefghijklmnop"));
    // A 2 MiB body makes the append and the fetch span many TLS records.
    const std::string big(2 * 1024 * 1024, 'x');
    const std::string text = "Subject: big\r\n\r\n" + big + "\r\n";
    const unsigned long uid =
        mail_append_put(account.get(), "INBOX", nullptr, nullptr, text.data(), text.size());
    ASSERT_NE(uid, 0u);
    // The folder is opened read-only over TLS and fetched by the UID that the append returned.
    StreamPtr inbox(mail_open(nullptr, Spec("INBOX", "alice", true).c_str(), OP_READONLY));
    ASSERT_TRUE(inbox);
    unsigned long length = 0;
    const char* fetched = mail_fetch_body(inbox.get(), uid, nullptr, &length, FT_UID | FT_PEEK);
    ASSERT_NE(fetched, nullptr);
    EXPECT_TRUE(std::string(fetched, length) == text);
    EXPECT_EQ(Recorded().errors, Lines{});
}

// With a certificate the plain port offers STARTTLS, and the client takes it before the login:
// a self-signed certificate is refused until the account pins its fingerprint.
TEST_F(CclientGwServer, StartTlsOnThePlainPort) {
    server_.Start(true);
    const std::string spec = Spec("", "alice", false);
    // The plain port offers STARTTLS, and the self-signed certificate is refused; the error names
    // the peer as host,port.
    EXPECT_EQ(mail_open(nullptr, spec.c_str(), OP_HALFOPEN), nullptr);
    EXPECT_EQ(Recorded().errors,
              Lines{"Certificate of 127.0.0.1," + std::to_string(server_.Port()) +
                    " not accepted: self-signed certificate"});
    EXPECT_TRUE(Recorded().logins.empty());  // the password was never asked for

    std::ifstream pem(server_.CertFile());
    TlsIdentity identity;
    // Loads the PEM text of the server's certificate so its SHA-256 fingerprint can be pinned.
    identity.certificate_pem.assign(std::istreambuf_iterator<char>(pem), {});
    const std::string pin = Sha256Fingerprint(identity);
    InstallRecorder();
    // The pin is set globally, with a null stream, before the open that needs it.
    mail_parameters(nullptr, SET_TLSFINGERPRINT, const_cast<char*>(pin.c_str()));
    StreamPtr account(mail_open(nullptr, spec.c_str(), OP_HALFOPEN));
    ASSERT_TRUE(account) << ::testing::PrintToString(Recorded().errors);
    EXPECT_EQ(mail_list(account.get(), "", "INBOX"), 1);
    EXPECT_EQ(Recorded().errors, Lines{});
}

TEST_F(CclientGwServer, RefusalsCarryTheServersText) {
    server_.Start();
    // The login uses this wrong password, which the server refuses with its own text.
    Recorded().password = "wrong";
    EXPECT_FALSE(Open());
    EXPECT_EQ(Recorded().errors, Lines{"Authentication failed"});

    InstallRecorder();
    // With close-on-error set, a failed select of a missing folder makes the open return null.
    mail_parameters(nullptr, SET_CLOSEONERROR, reinterpret_cast<void*>(1L));
    EXPECT_FALSE(Open("Nope"));
    EXPECT_EQ(Recorded().errors.size(), 1u);

    InstallRecorder();
    StreamPtr half(mail_open(nullptr, Spec("Nope").c_str(), 0));  // without close-on-error
    // This open yields a stream with no messages that still answers ping and account-wide calls;
    // the missing folder gives the only error.
    ASSERT_TRUE(half);
    EXPECT_EQ(mail_stream_nmsgs(half.get()), 0u);
    EXPECT_EQ(mail_ping(half.get()), 1);
    EXPECT_EQ(mail_gwuserlist(half.get()), 1);
    EXPECT_EQ(Recorded().errors.size(), 1u);
}

TEST_F(CclientGwServer, ServerGoingAway) {
    server_.Start();
    // Errors name the peer as the address and port joined by a comma.
    const std::string peer = "127.0.0.1," + std::to_string(server_.Port());
    StreamPtr account = Open();
    ASSERT_TRUE(account);
    EXPECT_EQ(mail_ping(account.get()), 1);
    // Stop returns 0 once the server has exited; the open stream then sees the server's goodbye on
    // its next ping.
    ASSERT_EQ(server_.Stop(), 0);
    EXPECT_EQ(mail_ping(account.get()), 0);
    // A new open fails because nothing listens on the port any more.
    EXPECT_FALSE(Open());
    EXPECT_EQ(Recorded().errors,
              (Lines{"Connection to " + peer + " closed by the server: Server shutting down",
                     "Can't connect to " + peer + ": Connection refused"}));
}

}  // namespace
}  // namespace cclient::test
