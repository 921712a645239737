/*
 * Implements the fixture that starts a local gwserver with two users and four GroupWare folders
 * owned by alice, opens a headless host with two stores in one profile, starts the plug-in log and
 * loads the IMAP library. Each helper opens a fresh IMAP connection or host folder when it is
 * called and drops it on return, so no mailbox or folder handle outlives a call. Only server_,
 * host_ and progress_ persist through a test. SetUp must succeed before any helper is used, and
 * TearDown shuts IMAP down before the log is closed and the host released.
 */
#include "tests/fernlink/sync/folder_sync_fixture.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "fernlink/diag/uDebugDataFolder.h"
#include "fernlink/diag/uDebugLog.h"
#include "fernlink/imap/uIMAPLibrary.h"
#include "fernlink/imap/uIMAPMailboxes.h"
#include "fernlink/imap/uIMAPSession.h"
#include "fernlink/imap/uObjectsFolderUser.h"
#include "fernlink/sync/uSyncHiddenMessage.h"
#include "fernlink/sync/uSyncLog.h"
#include "fernlink/sync/uSyncMessages.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "tests/support/test_paths.h"

namespace fernlink::test {

using namespace mapi;

namespace {

// Any user name other than "alice" gets bob's password, so only the two fixture users can log in.
const char* PasswordOf(const std::string& user) {
    return user == "alice" ? kAlicePassword : kBobPassword;
}

// Builds a mailbox on the loopback server for `user`, with `folder` selected when it is not empty,
// and connects it. A failed connect is recorded as a non-fatal failure carrying the library's
// error text, and the mailbox is still returned, so the calling helper goes on and fails at its
// own check.
std::unique_ptr<TIMAPMailbox> Connected(std::uint16_t port, const std::string& user,
                                        const std::string& folder) {
    auto box =
        std::make_unique<TIMAPMailbox>("127.0.0.1", port, user, PasswordOf(user), false, folder);
    // EXPECT is used here because gtest's ASSERT macros can only return from functions that return
    // void.
    EXPECT_TRUE(box->Connect(false)) << IMAPMailboxes()->ErrorText();
    return box;
}

}  // namespace

void FolderSyncTest::SetUp() {
    // Users and mailboxes are registered before Start, so the server comes up already holding
    // them. Each mailbox belongs to alice and gets the folder class of its GroupWare type.
    server_.AddUser("alice", kAlicePassword, "Alice Example", "example.com");
    server_.AddUser("bob", kBobPassword, "Bob Builder", "example.com");
    server_.AddMailbox("alice", "Contacts", "IPF.Contact");
    server_.AddMailbox("alice", "Calendar", "IPF.Appointment");
    server_.AddMailbox("alice", "Tasks", "IPF.Task");
    server_.AddMailbox("alice", "Notes", "IPF.StickyNote");
    server_.Start();

    // The profile lives under the fixture's temporary directory, so every test starts from a fresh
    // profile. root_ is declared before host_, so the directory exists before the host is built.
    host_ = std::make_unique<outlook::Host>(root_.path());
    ASSERT_TRUE(host_->OpenProfile("Test").ok());
    ASSERT_TRUE(host_->AddStore("Alice").ok());
    ASSERT_TRUE(host_->AddStore("Bob").ok());
    // The plug-in log is started before IMAP is initialised, and TearDown undoes the two in
    // reverse order.
    StartLog();
    InitializeIMAP(fl::test::BuiltLibrary(kIMAPLibraryFileName).parent_path());
    // A null library means loading failed, and ASSERT stops the test before any helper can use it.
    ASSERT_NE(IMAPLibrary(), nullptr);
}

void FolderSyncTest::TearDown() {
    FinalizeIMAP();
    // The plug-in log is read while it is still open, after FinalizeIMAP and before EndLog. Both
    // the plug-in log and the server log are printed only when the test has failed.
    if (HasFailure()) std::cerr << "plug-in log:\n" << Log() << "gwserver log:\n" << server_.Log();
    EndLog();
    // The host is released last, after logging has ended.
    host_.reset();
}

// Connects as `user` with no folder selected and lists the server's folders, then disconnects
// before passing the account to SyncFolderMessages. The failed-connection test shows
// SyncFolderMessages reporting connection errors itself when handed an unconnected account. Its
// error strings are returned, so an empty list means a clean run.
Strings FolderSyncTest::Sync(const std::string& path, const std::string& user,
                             const std::string& remoteName, TProgress* progress) {
    com::Ptr<IMsgStore> store;
    // Folder also fills `store`, which SyncFolderMessages needs alongside the folder.
    auto folder = Folder(path, &store);
    auto account = Connected(server_.Port(), user, "");
    EXPECT_TRUE(account->ListFolders());
    account->Disconnect();
    Strings errors;
    // A null progress falls back to the fixture's silent progress_, so callers pass their own only
    // to watch or cancel the run.
    SyncFolderMessages(store.get(), folder.get(), errors, progress ? progress : &progress_,
                       *account, remoteName);
    return errors;
}

void FolderSyncTest::Grant(const std::string& folder, const std::string& who,
                           const std::string& rights) {
    // Connects as alice because she owns every GroupWare folder. ParseRights turns a letter string
    // such as "lrswid" into the rights that SetACL takes.
    auto account = Connected(server_.Port(), "alice", "");
    ASSERT_TRUE(account->SetACL(folder, who, ParseRights(rights)));
}

UIDs FolderSyncTest::ServerUIDs(const std::string& serverName) {
    auto box = Connected(server_.Port(), "alice", serverName);
    UIDs uids;
    // FetchFlags returns the message count, and messages are numbered from 1 to n inclusive. For
    // example, n = 3 visits 1, 2 and 3.
    const std::uint32_t n = box->FetchFlags();
    for (std::uint32_t i = 1; i <= n; ++i) {
        // Messages whose state has the 0x10 bit set are left out, so a message that is flagged but
        // not yet expunged is not counted.
        if ((box->GetMessageState(i) & 0x10) == 0) uids.push_back(box->GetUID(i));
    }
    return uids;
}

std::uint32_t FolderSyncTest::ServerUIDValidity(const std::string& serverName) {
    // The temporary mailbox connection is destroyed at the end of this statement, once the value
    // has been read.
    return Connected(server_.Port(), "alice", serverName)->GetUIDValidity();
}

std::uint32_t FolderSyncTest::AppendRaw(const std::string& serverName, const std::string& text) {
    auto box = Connected(server_.Port(), "alice", serverName);
    // Appends with empty flags and a fixed date. The returned UID is what the tests later look for
    // or delete.
    return box->AppendMessage(text, "", TDateTime{40000});
}

void FolderSyncTest::DeleteOnServer(const std::string& serverName, std::uint32_t uid) {
    auto box = Connected(server_.Port(), "alice", serverName);
    // The UID written as a string is an IMAP set holding one message. DisconnectExpunge then
    // removes it from the folder, as another client would.
    ASSERT_TRUE(box->SetFlags(std::to_string(uid), "\\Deleted", false));
    box->DisconnectExpunge();
}

com::Ptr<IMAPIFolder> FolderSyncTest::Folder(const std::string& path, com::Ptr<IMsgStore>* store) {
    com::Ptr<IMsgStore> s;
    com::Ptr<IMAPIFolder> folder;
    // The host resolves paths such as "Alice/Contacts" into both the store and the folder.
    const auto status = host_->OpenFolder(path, s, folder);
    EXPECT_TRUE(status.ok()) << status.error;
    // `store` is written only when the caller asks for it.
    if (store) *store = s;
    return folder;
}

TSyncEntries FolderSyncTest::LogOf(const std::string& path) {
    TSyncEntries log;
    // A folder without a sync log message yields an empty list rather than a failure.
    auto message = GetSyncLogMessage(Folder(path).get(), nullptr);
    if (message) ReadSyncLog(message.get(), log);
    return log;
}

void FolderSyncTest::SetLog(const std::string& path, const TSyncEntries& log) {
    auto message = GetSyncLogMessage(Folder(path).get(), nullptr);
    // Unlike LogOf, a missing log message is fatal here, because there is nothing to write the
    // entries into.
    ASSERT_TRUE(message);
    ASSERT_TRUE(WriteSyncLog(message.get(), log));
}

Strings FolderSyncTest::Subjects(const std::string& path) {
    com::Ptr<IMAPITable> table;
    EXPECT_EQ(Folder(path)->GetContentsTable(0, table), S_OK);
    const PropTagArray columns{PR_SUBJECT};
    RowSet rows;
    EXPECT_EQ(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows), S_OK);
    Strings subjects;
    for (const auto& row : rows) {
        const auto* value = FindProp(row, PR_SUBJECT);
        // A row without a subject adds an empty string, so the list length still equals the number
        // of items.
        subjects.push_back(value ? *value->As<std::string>() : "");
    }
    // Sorting makes the result independent of the contents table's row order, so tests can compare
    // it with sorted literals.
    std::sort(subjects.begin(), subjects.end());
    return subjects;
}

std::string FolderSyncTest::ItemId(const std::string& path, const std::string& subject) {
    Binary id;
    const auto status = host_->FindItem(path, subject, id);
    EXPECT_TRUE(status.ok()) << status.error;
    // The binary entry ID is returned as a byte string, the same form as TSyncEntries::EntryID, so
    // tests can compare it with log entries directly.
    return std::string(id.begin(), id.end());
}

std::int32_t FolderSyncTest::LongOfItem(const std::string& path, const std::string& subject,
                                        PropTag tag) {
    const std::string id = ItemId(path, subject);
    ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    EXPECT_EQ(Folder(path)->OpenEntry(Binary(id.begin(), id.end()), nullptr, 0, type, object),
              S_OK);
    PropValue value;
    // -1 signals that the property could not be read, for example because it was never set. Tests
    // then see a value that no flag check expects.
    if (HrGetOneProp(object.As<IMAPIProp>().get(), tag, value) != S_OK) return -1;
    return *value.As<std::int32_t>();
}

void FolderSyncTest::CreateItem(const std::string& path, const std::string& kind,
                                const outlook::ItemFields& fields) {
    const auto status = host_->CreateItem(path, kind, fields);
    ASSERT_TRUE(status.ok()) << status.error;
}

std::string FolderSyncTest::Log() const {
    // The file is read in binary, so line ends reach the caller exactly as written.
    std::ifstream in(LogFilePath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace fernlink::test
