#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fernlink/sync/uSyncLogFormat.h"
#include "platform/outlook/host/host.h"
#include "tests/gwserver/gwserver_process.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/fernlink-sync/sync_process.h"

namespace fernlink::test {

using Strings = std::vector<std::string>;

inline constexpr const char* kAlicePassword = "secret";
inline constexpr const char* kBobPassword = "secret2";

// The result of one fernlink-sync process.
struct SyncResult {
    int Status = -1;
    std::string Output;  // standard output
    std::string Errors;  // standard error
};

// gwserver on 127.0.0.1 with the users alice and bob, and a desktop root for each of them, in
// which fernlink-sync processes run. Each root's store is made by "fernlink-sync setup
// --new-store"; its folders are reached with the headless host of this process while no
// fernlink-sync runs.
class SyncCliTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path Root(const std::string& user) const { return dir_ / user; }
    static const char* PasswordOf(const std::string& user);
    // The store "setup --new-store" makes for `user`: "127.0.0.1 - <user>".
    static std::string StoreOf(const std::string& user) { return "127.0.0.1 - " + user; }
    // A host path in the user's store: "127.0.0.1 - alice/Contacts".
    static std::string PathOf(const std::string& user, const std::string& folder) {
        return StoreOf(user) + "/" + folder;
    }

    // Runs fernlink-sync to its end.
    SyncResult Run(const std::vector<std::string>& args, const std::string& input = "",
                   const SyncProcess::Environment& env = {});
    // "fernlink-sync setup --new-store" for the user on its root (password remembered or not).
    // `port`: the server's own unless given (a proxy in front of it).
    void SetUpMailbox(const std::string& user, bool remember, std::uint16_t port = 0);
    // A run over the user's root with `more` arguments; the password on standard input.
    SyncResult Sync(const std::string& user, const std::vector<std::string>& more = {},
                    const SyncProcess::Environment& env = {});
    // Syncs until a run exits 0 (at most `limit` runs); the runs made.
    int SyncUntilClean(const std::string& user, const std::vector<std::string>& more, int limit);

    // Calls `work` with the headless host opened on the user's root (profile "Outlook").
    void WithHost(const std::string& user, const std::function<void(outlook::Host&)>& work);
    void CreateItems(const std::string& user, const std::string& folder, const std::string& kind,
                     const Strings& subjects);
    void CreateItem(const std::string& user, const std::string& folder, const std::string& kind,
                    const outlook::ItemFields& fields);
    // The subjects of the folder's items, sorted.
    Strings Subjects(const std::string& user, const std::string& folder);
    // The folder's sync log.
    TSyncEntries SyncLog(const std::string& user, const std::string& folder);
    // Whether every pair of the sync log names an item of the folder (pairs without an item
    // allowed) and every item is paired once; a text saying what is wrong, else empty.
    std::string LogInconsistency(const std::string& user, const std::string& folder);
    // The same two on a host already open, for the folder at host path `path`.
    static Strings SubjectsIn(outlook::Host& host, const std::string& path);
    static std::string LogInconsistencyIn(outlook::Host& host, const std::string& path);

    // The subjects of `owner`'s mailbox messages not flagged \Deleted, sorted.
    Strings ServerSubjects(const std::string& owner, const std::string& mailbox);
    // What another mail client does: appends plain messages with these subjects, or deletes the
    // messages with these subjects for good.
    void AppendOnServer(const std::string& owner, const std::string& mailbox,
                        const Strings& subjects,
                        const std::string& body = "from another client\r\n");
    void DeleteOnServer(const std::string& owner, const std::string& mailbox,
                        const Strings& subjects);
    // Sets an ACL entry on owner's mailbox.
    void Grant(const std::string& owner, const std::string& mailbox, const std::string& who,
               const std::string& rights);

    fl::test::TempDir dir_;
    gw::test::GwServerProcess server_;
};

// The strings of `all` that appear more than once, or that `expected` lacks or has in excess,
// as a readable text; empty when `all` holds each of `expected` exactly once.
std::string ExactlyOnce(const Strings& all, const Strings& expected);

// "Item 0001" ... numbered subjects.
Strings Numbered(const std::string& prefix, int count, int first = 1);

}  // namespace fernlink::test
