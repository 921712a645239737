#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/imap/uObjectsSilentProgress.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/sync/uSyncFolderLog.h"
#include "platform/outlook/host/host.h"
#include "tests/gwserver/gwserver_process.h"
#include "tests/support/temp_dir.h"

namespace fernlink::test {

using Lines = std::vector<std::string>;

// Two stores of one profile, "Box A" and "Box B", both mapped to the account "alice" of a
// gwserver on 127.0.0.1, with the plug-in's log and IMAP session running. Folder paths are the
// host's: "Box A/Team/Sub".
class SyncStoreTest : public ::testing::Test {
protected:
    // What one SyncStore call reported.
    struct TRun {
        std::int32_t Status = 0;
        Lines Errors;
        Lines Log;  // the log lines it wrote, without their time stamps
    };

    void SetUp() override;
    void TearDown() override;

    // Runs SyncStore for `folderPath` (default: the store's top folder) with progress_.
    TRun Sync(const std::string& folderPath);
    // The store's folders below its top: "path|class" (path relative to the store), sorted.
    Lines LocalFolders(const std::string& store);
    // The server's folders of alice: "name|class", sorted, INBOX left out.
    Lines ServerFolders();
    // A connected account connection of alice, for changing the server behind the plug-in.
    std::unique_ptr<TIMAPMailbox> Server();

    // The account written on the store's root folder (all seven properties).
    void WriteAccount(const std::string& store, const TStoreAccount& account);
    TStoreAccount Account() const;

    void CreateFolder(const std::string& path, const std::string& folderClass);
    com::Ptr<mapi::IMAPIFolder> Folder(const std::string& path);
    com::Ptr<mapi::IMsgStore> Store(const std::string& store);
    // A string property of the folder; nullopt when missing.
    std::optional<std::string> FolderString(const std::string& path, mapi::PropTag tag);
    // The store's folder sync log as "remote name" lines, in log order.
    Lines FolderLog(const std::string& store);

    fl::test::TempDir dir_;
    gw::test::GwServerProcess server_;
    std::unique_ptr<outlook::Host> host_;
    TSilentProgress progress_;
};

// The entries of `lines` containing `text`.
Lines Matching(const Lines& lines, const std::string& text);

}  // namespace fernlink::test
