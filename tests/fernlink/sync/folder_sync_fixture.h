#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/imap/uObjectsSilentProgress.h"
#include "fernlink/sync/uSyncLogFormat.h"
#include "platform/outlook/host/host.h"
#include "tests/gwserver/gwserver_process.h"
#include "tests/support/temp_dir.h"

namespace fernlink::test {

using Strings = std::vector<std::string>;
using UIDs = std::vector<std::uint32_t>;

inline constexpr const char* kAlicePassword = "secret";
inline constexpr const char* kBobPassword = "secret2";

// gwserver on 127.0.0.1 with the users alice and bob (alice owns the GroupWare folders Contacts,
// Calendar, Tasks and Notes), a headless host with the stores "Alice" and "Bob" in one profile,
// the plug-in log and the IMAP session. Folder paths are the host's ("Alice/Contacts").
class FolderSyncTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // One message synchronisation of the host folder `path` as `user`, against the server folder
    // `remoteName`; the errors it reported.
    Strings Sync(const std::string& path, const std::string& user, const std::string& remoteName,
                 TProgress* progress = nullptr);
    // Alice's folder synchronised as alice / Bob's as bob against alice's folder of the same name.
    Strings SyncAlice(const std::string& folder, TProgress* progress = nullptr) {
        return Sync("Alice/" + folder, "alice", folder, progress);
    }
    Strings SyncBob(const std::string& folder, TProgress* progress = nullptr) {
        return Sync("Bob/" + folder, "bob", "user/alice/" + folder, progress);
    }

    // Alice gives `who` these rights ("lrswi...") on her folder.
    void Grant(const std::string& folder, const std::string& who, const std::string& rights);

    // The UIDs of the server folder's messages not flagged \Deleted, as alice sees them.
    UIDs ServerUIDs(const std::string& serverName);
    std::uint32_t ServerUIDValidity(const std::string& serverName);
    // Appends a message text to alice's folder; its UID.
    std::uint32_t AppendRaw(const std::string& serverName, const std::string& text);
    // Flags the UID \Deleted and expunges, as another client would.
    void DeleteOnServer(const std::string& serverName, std::uint32_t uid);

    com::Ptr<mapi::IMAPIFolder> Folder(const std::string& path,
                                       com::Ptr<mapi::IMsgStore>* store = nullptr);
    TSyncEntries LogOf(const std::string& path);
    void SetLog(const std::string& path, const TSyncEntries& log);
    // Subjects of the folder's items, sorted.
    Strings Subjects(const std::string& path);
    std::string ItemId(const std::string& path, const std::string& subject);
    std::int32_t LongOfItem(const std::string& path, const std::string& subject, mapi::PropTag tag);
    void CreateItem(const std::string& path, const std::string& kind,
                    const outlook::ItemFields& fields);
    // The plug-in log so far.
    std::string Log() const;

    gw::test::GwServerProcess server_;
    fl::test::TempDir root_;
    std::unique_ptr<outlook::Host> host_;
    TSilentProgress progress_;
};

}  // namespace fernlink::test
