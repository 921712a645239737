// The server mailbox session against the reference GroupWare server on 127.0.0.1, through the
// real libcclient.so bound at run time.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/diag/uDebugSaveMessages.h"
#include "fernlink/imap/uIMAPLibrary.h"
#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/imap/uIMAPMailboxes.h"
#include "fernlink/imap/uIMAPSettings.h"
#include "fernlink/imap/uIMAPUpdateCheck.h"
#include "platform/win/registry.h"
#include "tests/fernlink/imap/session_fixture.h"
#include "tests/gwserver/gwserver_process.h"
#include "tests/support/test_paths.h"

namespace fernlink {
namespace {

using namespace std::chrono;
using Lines = std::vector<std::string>;

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Lines Sorted(Lines lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The folder list as comparable lines: name, display name, class, delimiter, attributes.
Lines Summary(const std::vector<TIMAPFolder>& folders) {
    Lines lines;
    for (const TIMAPFolder& f : folders) {
        lines.push_back(f.Name + "|" + f.DisplayName + "|" + f.FolderClass + "|" +
                        static_cast<char>(f.Delimiter) + "|" + std::to_string(f.Attributes));
    }
    return Sorted(lines);
}

Lines Summary(const std::vector<TFolderUser>& acl) {
    Lines lines;
    for (const TFolderUser& user : acl) {
        lines.push_back(user.UserName + " " + FormatRights(user.Rights) +
                        (user.Modified ? " modified" : ""));
    }
    return Sorted(lines);
}

const TDateTime kDate = TimePointToDateTime(sys_days(2003y / March / 4) + 10h);

class SessionGwServer : public ::testing::Test {
protected:
    void SetUp() override {
        server_.AddUser("alice", "secret", "Alice Example", "example.com");
        server_.AddUser("bob", "secret2", "Bob Builder", "example.com");
        ASSERT_EQ(server_.Admin({"set-version", "1.0.7"}), 0);
        server_.Start();
        InitializeIMAP(LibraryDir());
        ASSERT_NE(IMAPLibrary(), nullptr) << "libcclient.so not found in " << LibraryDir();
    }

    void TearDown() override {
        FinalizeIMAP();
        SetPluginUpdateCheck({});
        ResetDebugOptions();
        if (HasFailure()) std::cerr << "gwserver log:\n" << server_.Log();
    }

    static std::filesystem::path LibraryDir() {
        return fl::test::BuiltLibrary(kIMAPLibraryFileName).parent_path();
    }

    std::unique_ptr<TIMAPMailbox> Mailbox(const std::string& folder = "",
                                          const std::string& user = "alice",
                                          const std::string& password = "secret") const {
        return std::make_unique<TIMAPMailbox>("127.0.0.1", server_.Port(), user, password, false,
                                              folder);
    }

    std::string Spec(const std::string& folder = "") const {
        return "{127.0.0.1:" + std::to_string(server_.Port()) + "/imap/user=\"alice\"}" + folder;
    }

    static Lines Errors() { return IMAPMailboxes()->Errors(); }

    static void SetMachineValue(std::string_view name, std::optional<std::string> text,
                                std::optional<win::DWORD> number = std::nullopt) {
        auto key =
            win::RegKey::Create(win::HKEY_LOCAL_MACHINE, kPluginRegistryKey, win::KEY_ALL_ACCESS);
        ASSERT_TRUE(key.ok());
        if (text) {
            ASSERT_EQ(key.value().SetString(name, *text), win::ERROR_SUCCESS);
        } else if (number) {
            ASSERT_EQ(key.value().SetDword(name, *number), win::ERROR_SUCCESS);
        } else {
            (void)key.value().DeleteValue(name);
        }
    }

    // The \Seen flag of a message as the server reports it.
    static bool Seen(TIMAPMailbox& box, std::uint32_t msgno) {
        box.FetchFlags();
        std::lock_guard lock(IMAPLock());
        const CCELT* elt = IMAPLibrary()->mail_elt(box.Stream(), msgno);
        return elt != nullptr && elt->seen != 0;
    }

    test::DesktopRoot root_;
    gw::test::GwServerProcess server_;
};

TEST_F(SessionGwServer, AccountAndFolderConnectionsOpenAndClose) {
    auto account = Mailbox();
    ASSERT_TRUE(account->Connect(false)) << ::testing::PrintToString(Errors());
    EXPECT_EQ(account->MailboxSpec, Spec());
    EXPECT_TRUE(account->Ping());
    EXPECT_EQ(account->GetUIDValidity(), 0u);  // nothing selected

    // A second Connect keeps the open stream.
    CCSTREAM* stream = account->Stream();
    EXPECT_FALSE(account->Connect(false));
    EXPECT_EQ(account->Stream(), stream);
    EXPECT_TRUE(account->Ping());

    account->Disconnect();
    EXPECT_FALSE(account->Connected());
    EXPECT_FALSE(account->Ping());
    ASSERT_TRUE(account->Connect(false));  // and again after a disconnect

    server_.AddMailbox("alice", "Contacts", "IPF.Contact");
    auto folder = Mailbox("Contacts");
    ASSERT_TRUE(folder->Connect(false)) << ::testing::PrintToString(Errors());
    EXPECT_EQ(folder->MailboxSpec, Spec("Contacts"));
    EXPECT_NE(folder->GetUIDValidity(), 0u);
    EXPECT_EQ(folder->FetchFlags(), 0u);
    folder->DisconnectExpunge();
    EXPECT_FALSE(folder->Connected());
    EXPECT_EQ(Errors(), Lines{});
    EXPECT_FALSE(IMAPMailboxes()->HasError());
}

TEST_F(SessionGwServer, ConnectionsStillOpenAtUnloadAreClosed) {
    auto box = Mailbox();
    ASSERT_TRUE(box->Connect(false));
    FinalizeIMAP();
    EXPECT_FALSE(box->Connected());
    EXPECT_FALSE(box->Connect(false));  // the library is gone
    box.reset();
}

TEST_F(SessionGwServer, RefusedLoginsAndMissingFoldersFailWithTheReason) {
    const std::pair<std::string, std::string> cases[] = {{"", "wrong"}, {"Nothing", "secret"}};
    for (const auto& [folder, password] : cases) {
        SCOPED_TRACE(folder + " " + password);
        IMAPMailboxes()->ClearError();
        auto box = Mailbox(folder, "alice", password);
        EXPECT_FALSE(box->Connect(false));
        EXPECT_FALSE(box->Connected());
        EXPECT_TRUE(IMAPMailboxes()->HasError());
        EXPECT_FALSE(Errors().empty());
    }
}

struct ProofCase {
    std::string serverTag;
    std::string serverSuffix;
    std::optional<std::string> clientTag;
    std::optional<std::string> clientSuffix;
    bool accepted;
};

TEST_F(SessionGwServer, TheServerMustProveItselfWithTheSharedTagAndSuffix) {
    const ProofCase cases[] = {
        {"GW", "GroupWare", std::nullopt, std::nullopt, true},
        {"XY", "Elsewhere", std::nullopt, std::nullopt, false},
        {"XY", "Elsewhere", "XY", "Elsewhere", true},
        {"GW", "GroupWare", "XY", "Elsewhere", false},
        {"GW", "GroupWare", "XY", "GroupWare", false},
        // Settings of the wrong length could never match a server: the defaults apply.
        {"GW", "GroupWare", "GWX", "Group", true},
    };
    for (const ProofCase& c : cases) {
        SCOPED_TRACE(c.serverTag + c.serverSuffix + " " + c.clientTag.value_or("-") +
                     c.clientSuffix.value_or("-"));
        ASSERT_EQ(server_.Admin({"set-proof", "--tag", c.serverTag, "--suffix", c.serverSuffix}),
                  0);
        SetMachineValue(kProofTagValue, c.clientTag);
        SetMachineValue(kProofSuffixValue, c.clientSuffix);
        auto box = Mailbox();
        EXPECT_EQ(box->Connect(false), c.accepted);
        EXPECT_EQ(box->Connected(), c.accepted);
    }
}

TEST_F(SessionGwServer, TheUpdateCheckRunsOncePerLoadWithTheServersVersion) {
    std::vector<std::string> versions;
    std::vector<TIMAPMailbox*> connections;
    SetPluginUpdateCheck([&](TIMAPMailbox& connection, const std::string& version) {
        versions.push_back(version);
        connections.push_back(&connection);
        EXPECT_TRUE(connection.Ping());  // the connection is usable from the check
    });
    auto withoutCheck = Mailbox();
    ASSERT_TRUE(withoutCheck->Connect(false));
    EXPECT_TRUE(versions.empty());
    EXPECT_TRUE(UpdateCheckDue());

    auto first = Mailbox();
    ASSERT_TRUE(first->Connect(true));
    auto second = Mailbox();
    ASSERT_TRUE(second->Connect(true));
    EXPECT_EQ(versions, Lines{"1.0.7"});
    EXPECT_EQ(connections, std::vector<TIMAPMailbox*>{first.get()});
    EXPECT_FALSE(UpdateCheckDue());

    // The next load checks again; a version is cut at 16 characters, and Connect succeeds
    // whatever the check does.
    first.reset();
    second.reset();
    withoutCheck.reset();
    FinalizeIMAP();
    InitializeIMAP(LibraryDir());
    ASSERT_EQ(server_.Admin({"set-version", "1.0.8-beta.123456789"}), 0);
    SetPluginUpdateCheck([&](TIMAPMailbox&, const std::string& version) {
        versions.push_back(version);
        throw std::runtime_error("declined");
    });
    auto third = Mailbox();
    EXPECT_TRUE(third->Connect(true));
    EXPECT_EQ(versions, (Lines{"1.0.7", "1.0.8-beta.12345"}));
}

TEST_F(SessionGwServer, FoldersAreListedWithDecodedNamesAndClasses) {
    server_.AddMailbox("alice", "Contacts", "IPF.Contact");
    server_.AddMailbox("alice", "Caf&AOk-", "IPF.Note");
    server_.AddMailbox("alice", "Caf&AOk-/M&APw-sli", "IPF.Task");
    server_.AddMailbox("bob", "Calendar", "IPF.Appointment");
    ASSERT_EQ(server_.Admin({"setacl", "bob", "Calendar", "alice", "lr"}), 0);
    auto box = Mailbox();
    ASSERT_TRUE(box->Connect(false));
    box->Delimiter = '.';
    box->Folders.push_back(TIMAPFolder{});  // replaced, not added to
    ASSERT_TRUE(box->ListFolders());
    EXPECT_EQ(box->Delimiter, '/');
    EXPECT_EQ(Summary(box->Folders), Sorted({
                                         "INBOX|INBOX||/|0",
                                         "Contacts|Contacts|IPF.Contact|/|0",
                                         "Caf&AOk-|Caf\xE9|IPF.Note|/|0",
                                         "Caf&AOk-/M&APw-sli|Caf\xE9/M\xFCsli|IPF.Task|/|0",
                                         // another user's folder below parents that cannot
                                         // be selected
                                         "user|user||/|2",
                                         "user/bob|user/bob||/|2",
                                         "user/bob/Calendar|user/bob/Calendar|IPF.Appointment|/|0",
                                     }));
}

TEST_F(SessionGwServer, CreateRenameAndDeleteKeepTheFolderListRight) {
    auto box = Mailbox();
    ASSERT_TRUE(box->Connect(false));
    ASSERT_TRUE(box->ListFolders());
    ASSERT_TRUE(box->CreateFolder("Projects", "IPF.Task"));
    ASSERT_TRUE(box->CreateFolder("Projects/Caf&AOk-", "IPF.Note"));
    ASSERT_TRUE(box->CreateFolder("Projects/Caf&AOk-/Deep", ""));
    ASSERT_TRUE(box->CreateFolder("ProjectsX", "IPF.Contact"));
    EXPECT_EQ(Summary(box->Folders), Sorted({
                                         "INBOX|INBOX||/|0",
                                         "Projects|Projects|IPF.Task|/|0",
                                         "Projects/Caf&AOk-|Projects/Caf\xE9|IPF.Note|/|0",
                                         "Projects/Caf&AOk-/Deep|Projects/Caf\xE9/Deep||/|0",
                                         "ProjectsX|ProjectsX|IPF.Contact|/|0",
                                     }));

    // A rename carries the children along; a folder that merely starts alike stays.
    ASSERT_TRUE(box->RenameFolder("Projects", "Archive/Old"));
    const Lines renamed = {
        "INBOX|INBOX||/|0",
        "Archive/Old|Archive/Old|IPF.Task|/|0",
        "Archive/Old/Caf&AOk-|Archive/Old/Caf\xE9|IPF.Note|/|0",
        "Archive/Old/Caf&AOk-/Deep|Archive/Old/Caf\xE9/Deep||/|0",
        "ProjectsX|ProjectsX|IPF.Contact|/|0",
    };
    EXPECT_EQ(Summary(box->Folders), Sorted(renamed));
    // The server agrees, and also made the missing parent.
    ASSERT_TRUE(box->ListFolders());
    Lines expected = renamed;
    expected.push_back("Archive|Archive||/|0");
    EXPECT_EQ(Summary(box->Folders), Sorted(expected));

    ASSERT_TRUE(box->DeleteFolder("Archive/Old"));
    const Lines afterDelete =
        Sorted({"INBOX|INBOX||/|0", "Archive|Archive||/|0", "ProjectsX|ProjectsX|IPF.Contact|/|0"});
    EXPECT_EQ(Summary(box->Folders), afterDelete);
    EXPECT_TRUE(box->FolderExists("archive"));
    EXPECT_FALSE(box->FolderExists("Archive/Old"));
    EXPECT_EQ(Errors(), Lines{});

    // Failures change nothing and say why.
    EXPECT_FALSE(box->CreateFolder("ProjectsX", "IPF.Contact"));
    EXPECT_FALSE(box->RenameFolder("Nothing", "Else"));
    EXPECT_FALSE(box->DeleteFolder("Nothing"));
    EXPECT_EQ(Summary(box->Folders), afterDelete);
    EXPECT_TRUE(IMAPMailboxes()->HasError());
    EXPECT_EQ(Errors().size(), 3u);
}

TEST_F(SessionGwServer, NewFoldersGoBelowTheServersOwnSpellingOfAnAncestor) {
    // "&AEE-dressen" is "Adressen" in a form the codec would not write itself.
    server_.AddMailbox("alice", "&AEE-dressen", "IPF.Contact");
    auto box = Mailbox();
    ASSERT_TRUE(box->Connect(false));
    ASSERT_TRUE(box->ListFolders());
    const std::string name = box->ServerFolderName("Adressen/Caf\xE9");
    EXPECT_EQ(name, "&AEE-dressen/Caf&AOk-");
    ASSERT_TRUE(box->CreateFolder(name, "IPF.Contact"));
    ASSERT_TRUE(box->ListFolders());
    EXPECT_TRUE(box->FolderExists("Adressen/Caf\xE9"));
    EXPECT_EQ(Summary(box->Folders),
              Sorted({"INBOX|INBOX||/|0", "&AEE-dressen|Adressen|IPF.Contact|/|0",
                      "&AEE-dressen/Caf&AOk-|Adressen/Caf\xE9|IPF.Contact|/|0"}));
}

TEST_F(SessionGwServer, AccessControlListsAndOwnRights) {
    server_.AddMailbox("alice", "Calendar", "IPF.Appointment");
    auto alice = Mailbox();
    auto bob = Mailbox("", "bob", "secret2");
    ASSERT_TRUE(alice->Connect(false));
    ASSERT_TRUE(bob->Connect(false));

    ASSERT_TRUE(
        alice->SetACL("Calendar", "bob", RIGHT_LOOKUP | RIGHT_READ | RIGHT_SEEN | RIGHT_WRITE));
    ASSERT_TRUE(alice->SetACL("Calendar", "anyone@example.com", RIGHT_LOOKUP));
    std::vector<TFolderUser> acl(1);
    acl[0].UserName = "left over";
    ASSERT_TRUE(alice->GetACL("Calendar", acl));
    EXPECT_EQ(Summary(acl), Sorted({"alice lrswipcda", "anyone@example.com l", "bob lrsw"}));

    ASSERT_TRUE(alice->SetACL("Calendar", "bob", RIGHT_LOOKUP | RIGHT_READ));
    ASSERT_TRUE(alice->DeleteACL("Calendar", "anyone@example.com"));
    ASSERT_TRUE(alice->GetACL("Calendar", acl));
    EXPECT_EQ(Summary(acl), Sorted({"alice lrswipcda", "bob lr"}));
    EXPECT_EQ(alice->GetMyRights("Calendar"), 0x1FF);

    // Each answer reaches the object whose stream asked.
    EXPECT_EQ(bob->GetMyRights("user/alice/Calendar"), RIGHT_LOOKUP | RIGHT_READ);
    EXPECT_EQ(alice->MyRights, 0x1FF);
    EXPECT_EQ(Errors(), Lines{});
    EXPECT_FALSE(bob->GetACL("user/alice/Calendar", acl));  // needs "a"
    EXPECT_TRUE(acl.empty());
    EXPECT_FALSE(bob->SetACL("user/alice/Calendar", "bob", 0x1FF));
    EXPECT_EQ(bob->GetMyRights("user/alice/Nothing"), 0);
    EXPECT_TRUE(IMAPMailboxes()->HasError());
}

TEST_F(SessionGwServer, UserListDescribesEveryoneAndTheDomains) {
    server_.AddUser("Anyone", "pw", "Any One", "other.org");
    auto box = Mailbox();
    ASSERT_TRUE(box->Connect(false));
    for (int pass = 0; pass < 2; ++pass) {  // the list is replaced, not added to
        ASSERT_TRUE(box->ListUsers());
        EXPECT_EQ(Sorted(box->Users),
                  Sorted({"alice (Alice Example)", "bob (Bob Builder)", "Anyone (Any One)",
                          "anyone (All users)", "anyone@example.com (All domain users)",
                          "anyone@other.org (All domain users)"}));
    }
}

TEST_F(SessionGwServer, MessagesOfAFolderConnection) {
    server_.AddMailbox("alice", "Contacts", "IPF.Contact");
    auto folder = Mailbox("Contacts");
    ASSERT_TRUE(folder->Connect(false));
    const std::string first = "From: a@example.com\r\nSubject: first\r\n\r\nbody one\r\n";
    const std::string second = "Subject: second\r\n\r\nbody two\r\n";
    const std::uint32_t uid1 = folder->AppendMessage(first, "", kDate);
    const std::uint32_t uid2 = folder->AppendMessage(second, "\\SEEN", kDate);
    ASSERT_NE(uid1, 0u) << ::testing::PrintToString(Errors());
    ASSERT_GT(uid2, uid1);

    ASSERT_EQ(folder->FetchFlags(), 2u);
    EXPECT_EQ(folder->GetUID(1), uid1);
    EXPECT_EQ(folder->GetUID(2), uid2);
    EXPECT_EQ(folder->GetUID(3), 0u);  // no such message in the cache
    EXPECT_EQ(folder->GetMessageState(1), 0x01);
    EXPECT_EQ(folder->GetMessageState(3), 0x01);

    // Fetching leaves \Seen alone.
    EXPECT_EQ(folder->FetchMessage(uid1), first);
    EXPECT_FALSE(Seen(*folder, 1));
    EXPECT_TRUE(Seen(*folder, 2));
    ASSERT_TRUE(folder->SetFlags(std::to_string(uid1), "\\Seen", false));
    EXPECT_TRUE(Seen(*folder, 1));
    ASSERT_TRUE(
        folder->SetFlags(std::to_string(uid1) + ":" + std::to_string(uid2), "\\Seen", true));
    EXPECT_FALSE(Seen(*folder, 1));
    EXPECT_FALSE(Seen(*folder, 2));

    ASSERT_TRUE(folder->SetFlags(std::to_string(uid1), "\\Deleted", false));
    folder->FetchFlags();
    EXPECT_EQ(folder->GetMessageState(1), 0x11);
    EXPECT_EQ(folder->GetMessageState(2), 0x01);

    EXPECT_THROW(folder->FetchMessage(uid2 + 100), ENoDataError);

    // Closing with expunge removes what is flagged deleted.
    const std::uint32_t validity = folder->GetUIDValidity();
    folder->DisconnectExpunge();
    ASSERT_TRUE(folder->Connect(false));
    EXPECT_EQ(folder->GetUIDValidity(), validity);
    ASSERT_EQ(folder->FetchFlags(), 1u);
    EXPECT_EQ(folder->GetUID(1), uid2);
    EXPECT_EQ(folder->FetchMessage(uid2), second);
    folder->Disconnect();

    // A folder made anew is a new UID space.
    auto account = Mailbox();
    ASSERT_TRUE(account->Connect(false));
    ASSERT_TRUE(account->DeleteFolder("Contacts"));
    ASSERT_TRUE(account->CreateFolder("Contacts", "IPF.Contact"));
    ASSERT_TRUE(folder->Connect(false));
    EXPECT_NE(folder->GetUIDValidity(), validity);
    EXPECT_EQ(folder->FetchFlags(), 0u);
}

// A server that does not number appended messages would take the item and leave it unrecorded,
// to be uploaded again on every run: nothing is sent to it, and the upload counts as failed.
TEST_F(SessionGwServer, NothingIsAppendedToAServerWithoutUidplus) {
    ASSERT_EQ(server_.Stop(), 0);
    server_.Start(false, {"--uidplus", "off"});
    server_.AddMailbox("alice", "Notes", "IPF.StickyNote");
    auto folder = Mailbox("Notes");
    ASSERT_TRUE(folder->Connect(false));
    const std::string text = "Subject: note\r\n\r\nbody\r\n";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(folder->AppendMessage(text, "\\SEEN", kDate), 0u);
        EXPECT_EQ(folder->FetchFlags(), 0u);
    }
    auto fresh = Mailbox("Notes");
    ASSERT_TRUE(fresh->Connect(false));
    EXPECT_EQ(fresh->FetchFlags(), 0u);
}

TEST_F(SessionGwServer, FetchedMessagesAreSavedWhenAskedFor) {
    const std::filesystem::path saved = root_.path() / "saved";
    std::filesystem::create_directories(saved);
    SetMachineValue("SaveMessagesDir", saved.string());
    SetMachineValue("SaveMessages", std::nullopt, 1);
    LoadDebugOptions();
    ASSERT_TRUE(SaveMessagesEnabled());

    server_.AddMailbox("alice", "Contacts", "IPF.Contact");
    auto folder = Mailbox("Contacts");
    ASSERT_TRUE(folder->Connect(false));
    const std::string text = "Subject: kept\r\n\r\nbody\r\n";
    const std::uint32_t uid = folder->AppendMessage(text, "", kDate);
    ASSERT_NE(uid, 0u);
    EXPECT_EQ(folder->FetchMessage(uid), text);
    EXPECT_EQ(ReadFile(saved / "alice" / "Contacts" / (std::to_string(uid) + ".eml")),
              text + "\r\n");
}

TEST_F(SessionGwServer, LoginsAreAnsweredByTheFirstObjectForTheServerAndUser) {
    {
        auto first = Mailbox("", "alice", "secret");
        auto second = Mailbox("", "alice", "not the password");
        EXPECT_TRUE(second->Connect(false));
    }
    auto wrongFirst = Mailbox("", "alice", "not the password");
    auto rightSecond = Mailbox("", "alice", "secret");
    EXPECT_FALSE(rightSecond->Connect(false));
}

TEST_F(SessionGwServer, AStoppedServerCannotBeConnectedTo) {
    StartLog();
    const std::uint16_t port = server_.Port();
    ASSERT_EQ(server_.Stop(), 0);
    TIMAPMailbox box("127.0.0.1", port, "alice", "secret", false, "");
    EXPECT_FALSE(box.Connect(false));
    EXPECT_TRUE(IMAPMailboxes()->HasError());
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors()[0].rfind("Can't connect to ", 0), 0u) << Errors()[0];
    EndLog();
    const std::string log = ReadFile(root_.path() / "local" / "Corvane GroupWare" / "Fernlink.log");
    EXPECT_NE(log.find(": IMAP error: Can't connect to 127.0.0.1," + std::to_string(port)),
              std::string::npos)
        << log;
}

TEST_F(SessionGwServer, CertificatesAreCheckedUnlessTheMachineAllowsOtherwise) {
    server_.Stop();
    server_.Start(true);
    TIMAPMailbox box("127.0.0.1", server_.TlsPort(), "alice", "secret", true, "");
    const std::string spec = "{127.0.0.1:" + std::to_string(server_.TlsPort());

    EXPECT_FALSE(box.Connect(false));  // self-signed, not trusted
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors()[0].rfind("Certificate of ", 0), 0u) << Errors()[0];
    {
        fl::test::ScopedEnv trust("SSL_CERT_FILE", server_.CertFile().string());
        ASSERT_TRUE(box.Connect(false)) << ::testing::PrintToString(Errors());
        EXPECT_EQ(box.MailboxSpec, spec + "/imap/ssl/user=\"alice\"}");
        box.Disconnect();
    }
    SetMachineValue(kAllowUnverifiedValue, std::nullopt, 1);
    ASSERT_TRUE(box.Connect(false)) << ::testing::PrintToString(Errors());
    EXPECT_EQ(box.MailboxSpec, spec + "/imap/ssl/novalidate-cert/user=\"alice\"}");
}

TEST_F(SessionGwServer, TwoThreadsUseTwoConnectionsAtOnce) {
    server_.AddMailbox("bob", "Notes", "IPF.StickyNote");
    constexpr int kRounds = 15;
    std::atomic<int> failures{0};
    auto check = [&](bool ok) {
        if (!ok) ++failures;
    };

    std::thread folders([&] {
        TIMAPMailbox account("127.0.0.1", server_.Port(), "alice", "secret", false, "");
        check(account.Connect(false));
        for (int i = 0; i < kRounds; ++i) {
            const std::string name = "Thread " + std::to_string(i);
            check(account.CreateFolder(name, "IPF.Task"));
            check(account.ListFolders());
            check(account.FolderExists(name));
            check(account.GetMyRights(name) == 0x1FF);
            check(account.DeleteFolder(name));
            check(!account.FolderExists(name));
        }
    });
    std::thread messages([&] {
        TIMAPMailbox notes("127.0.0.1", server_.Port(), "bob", "secret2", false, "Notes");
        check(notes.Connect(false));
        for (int i = 0; i < kRounds; ++i) {
            const std::string text = "Subject: note " + std::to_string(i) + "\r\n\r\nnote\r\n";
            const std::uint32_t uid = notes.AppendMessage(text, "\\SEEN", kDate);
            check(uid != 0);
            check(notes.FetchFlags() == static_cast<std::uint32_t>(i + 1));
            check(notes.GetUID(static_cast<std::uint32_t>(i + 1)) == uid);
            try {
                check(notes.FetchMessage(uid) == text);
            } catch (const std::exception&) {
                check(false);
            }
        }
    });
    folders.join();
    messages.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(Errors(), Lines{});
}

}  // namespace
}  // namespace fernlink
