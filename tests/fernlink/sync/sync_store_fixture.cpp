/*
 * Runs the store synchronisation against a test IMAP server and a host profile with two stores,
 * and reads back what each run did. SetUp starts the server, opens the profile and writes the same
 * account onto both stores. It then starts the log and the IMAP library and points the plug-in at
 * the host's application; TearDown undoes these steps in reverse order. Sync notes the log file's
 * size before a run and returns only the lines written after it, so each run's log stays apart
 * from earlier ones. Local and server folder lists come back as sorted "path|class" lines, so
 * tests can compare them directly.
 */
#include "tests/fernlink/sync/sync_store_fixture.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "fernlink/diag/uDebugDataFolder.h"
#include "fernlink/diag/uDebugLog.h"
#include "fernlink/imap/uIMAPLibrary.h"
#include "fernlink/imap/uIMAPMailboxes.h"
#include "fernlink/imap/uIMAPSession.h"
#include "fernlink/sync/uSyncHierarchyAddressBook.h"
#include "fernlink/sync/uSyncStore.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "tests/support/test_paths.h"

namespace fernlink::test {

using namespace mapi;

namespace {

// A missing or unreadable log counts as size 0, so the first run's lines are read from the start
// of the file.
std::uintmax_t LogSize() {
    std::error_code ignored;
    const auto size = std::filesystem::file_size(LogFilePath(), ignored);
    return ignored ? 0 : size;
}

// The log's lines from byte `from` on, without the "YYYY-MM-DD hh:mm:ss: " stamps.
Lines LogLinesFrom(std::uintmax_t from) {
    std::ifstream in(LogFilePath(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    Lines lines;
    std::string line;
    while (std::getline(in, line)) {
        // Drops the CR of a CRLF line end, which getline leaves in place.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The stamp is 21 characters: 10 for the date, a space, 8 for the time, then ": ". Shorter
        // lines are kept whole.
        constexpr std::size_t kStamp = 21;
        lines.push_back(line.size() >= kStamp ? line.substr(kStamp) : line);
    }
    return lines;
}

}  // namespace

Lines Matching(const Lines& lines, const std::string& text) {
    Lines found;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
                 [&](const std::string& line) { return line.find(text) != std::string::npos; });
    return found;
}

void SyncStoreTest::SetUp() {
    server_.AddUser("alice", "secret", "Alice Example", "example.com");
    server_.Start();

    host_ = std::make_unique<outlook::Host>(dir_ / "desktop");
    ASSERT_TRUE(host_->OpenProfile("Outlook").ok());
    for (const char* store : {"Box A", "Box B"}) {
        ASSERT_TRUE(host_->AddStore(store).ok());
        WriteAccount(store, Account());
    }
    StartLog();
    InitializeIMAP(fl::test::BuiltLibrary(kIMAPLibraryFileName).parent_path());
    ASSERT_NE(IMAPLibrary(), nullptr);
    // The source captures the host's application, so TearDown clears it before host_ is reset.
    SetApplicationSource([app = host_->App()] { return com::Ptr<com::IDispatch>(app.get()); });
}

void SyncStoreTest::TearDown() {
    SetApplicationSource({});
    FinalizeIMAP();
    EndLog();
    host_.reset();
    if (HasFailure()) std::cerr << "gwserver log:\n" << server_.Log();
}

TStoreAccount SyncStoreTest::Account() const {
    TStoreAccount account;
    account.Mapped = true;
    account.Host = "127.0.0.1";
    account.Login = "alice";
    account.Password = "secret";
    // Remembered, so a run asks for no password unless a test changes this.
    account.RememberPassword = true;
    account.Port = server_.Port();
    return account;
}

void SyncStoreTest::WriteAccount(const std::string& store, const TStoreAccount& account) {
    com::Ptr<IMAPIFolder> root;
    ASSERT_EQ(OpenRootFolder(Store(store).get(), MAPI_BEST_ACCESS, root), S_OK);
    ASSERT_EQ(WriteStoreAccount(root.get(), account), S_OK);
}

SyncStoreTest::TRun SyncStoreTest::Sync(const std::string& folderPath) {
    com::Ptr<IMsgStore> store;
    com::Ptr<IMAPIFolder> folder;
    EXPECT_TRUE(host_->OpenFolder(folderPath, store, folder).ok()) << folderPath;
    TRun run;
    const auto logStart = LogSize();
    // When the folder can't be opened, SyncStore is not called and the run reports Status 0, no
    // errors and whatever the log gained meanwhile.
    if (folder) SyncStore(store.get(), folder.get(), &progress_, run.Status, run.Errors);
    run.Log = LogLinesFrom(logStart);
    return run;
}

Lines SyncStoreTest::LocalFolders(const std::string& store) {
    std::vector<outlook::FolderInfo> folders;
    EXPECT_TRUE(host_->ListFolders(store, folders).ok());
    Lines lines;
    for (const auto& folder : folders) {
        // Drops the store name and its slash, so "Box A/Team" becomes "Team".
        lines.push_back(folder.path.substr(store.size() + 1) + "|" + folder.containerClass);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::unique_ptr<TIMAPMailbox> SyncStoreTest::Server() {
    auto box =
        std::make_unique<TIMAPMailbox>("127.0.0.1", server_.Port(), "alice", "secret", false, "");
    EXPECT_TRUE(box->Connect(false)) << ::testing::PrintToString(IMAPMailboxes()->Errors());
    return box;
}

Lines SyncStoreTest::ServerFolders() {
    auto box = Server();
    EXPECT_TRUE(box->ListFolders());
    Lines lines;
    for (const TIMAPFolder& folder : box->Folders) {
        // INBOX is skipped, so an account the sync never touched lists as empty.
        if (folder.Name != "INBOX") lines.push_back(folder.Name + "|" + folder.FolderClass);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

com::Ptr<IMsgStore> SyncStoreTest::Store(const std::string& store) {
    com::Ptr<IMsgStore> opened;
    com::Ptr<IMAPIFolder> top;
    EXPECT_TRUE(host_->OpenFolder(store, opened, top).ok()) << store;
    return opened;
}

com::Ptr<IMAPIFolder> SyncStoreTest::Folder(const std::string& path) {
    com::Ptr<IMsgStore> store;
    com::Ptr<IMAPIFolder> folder;
    EXPECT_TRUE(host_->OpenFolder(path, store, folder).ok()) << path;
    return folder;
}

void SyncStoreTest::CreateFolder(const std::string& path, const std::string& folderClass) {
    ASSERT_TRUE(host_->CreateFolder(path, folderClass).ok()) << path;
}

std::optional<std::string> SyncStoreTest::FolderString(const std::string& path, PropTag tag) {
    PropValue value;
    auto folder = Folder(path);
    // nullopt both when the folder can't be opened and when the property is missing.
    if (!folder || HrGetOneProp(folder.get(), tag, value) != S_OK) return std::nullopt;
    return *value.As<std::string>();
}

Lines SyncStoreTest::FolderLog(const std::string& store) {
    TFolderEntries log;
    // Entries keep the log's own order. Tests that don't care about order sort the result
    // themselves.
    ReadFolderSyncLog(Store(store).get(), log, nullptr);
    Lines names;
    for (const TFolderEntry& entry : log)
        names.push_back(entry.RemoteName);
    return names;
}

}  // namespace fernlink::test
