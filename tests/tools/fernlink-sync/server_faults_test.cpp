// fernlink-sync against a server that sends what the client will not take: the run says what
// happened, goes on with the rest, and loses nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "fernlink/imap/uIMAPAccountSecurity.h"
#include "fernlink/imap/uIMAPSettings.h"
#include "platform/win/registry.h"
#include "tests/support/scoped_env.h"
#include "tests/tools/fernlink-sync/hostile_proxy.h"
#include "tests/tools/fernlink-sync/sync_cli_fixture.h"

namespace fernlink::test {
namespace {

using ServerFaults = SyncCliTest;

std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Folder path -> subjects of its items, for every folder of the user's store.
using StoreContents = std::map<std::string, std::multiset<std::string>>;

// Every file and directory under `dir`, except under `skip`.
std::set<std::string> FilesBelow(const std::filesystem::path& dir,
                                 const std::filesystem::path& skip) {
    std::set<std::string> files;
    for (auto it = std::filesystem::recursive_directory_iterator(dir);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        if (it->path() == skip) {
            it.disable_recursion_pending();
            continue;
        }
        files.insert(it->path().string());
    }
    return files;
}

class HostileServer : public SyncCliTest {
protected:
    StoreContents Contents(const std::string& user) {
        StoreContents contents;
        WithHost(user, [&](outlook::Host& host) {
            std::vector<outlook::FolderInfo> folders;
            ASSERT_TRUE(host.ListFolders(StoreOf(user), folders).ok());
            for (const auto& folder : folders) {
                std::vector<outlook::ItemInfo> items;
                ASSERT_TRUE(host.ListItems(folder.path, items).ok()) << folder.path;
                auto& subjects = contents[folder.path];
                for (const auto& item : items)
                    subjects.insert(item.subject);
            }
        });
        return contents;
    }

    void SetMachineValue(const std::string& user, std::string_view name, win::DWORD value) {
        fl::test::ScopedEnv root("FERNLINK_DESKTOP_ROOT", Root(user).string());
        auto machine =
            win::RegKey::Create(win::HKEY_LOCAL_MACHINE, kPluginRegistryKey, win::KEY_ALL_ACCESS);
        ASSERT_TRUE(machine.ok());
        ASSERT_EQ(machine.value().SetDword(name, value), win::ERROR_SUCCESS);
    }
};

// Each misbehaviour of a server, met by the real client in a whole run: the run says why it
// failed, nothing that was in the store is lost, no file appears outside the desktop root, and
// the next run against a well-behaved server puts everything right.
TEST_F(HostileServer, EachMisbehaviourLosesNothingAndWritesNothingOutsideTheRoot) {
    HostileProxy proxy(server_.Port());
    ASSERT_NE(proxy.Port(), 0);
    SetUpMailbox("alice", true, proxy.Port());
    SetMachineValue("alice", kCommandTimeoutValue, 2);
    CreateItems("alice", "Contacts", "contact", {"Kept 1", "Kept 2"});
    CreateItems("alice", "Tasks", "task", {"Kept task"});
    ASSERT_EQ(Sync("alice").Status, 0);

    const std::string proxied = "127.0.0.1," + std::to_string(proxy.Port());
    const std::string lost = "cancelled, the connection to the server was lost: ";
    const struct {
        Fault fault;
        const char* folder;  // the one folder run, or all of them
        std::string error;   // a part of standard error
        std::string logged;  // a part of Fernlink.log
    } cases[] = {
        {Fault::ClimbingAndBadNames, nullptr, "",
         "Server folder with a \"..\" level ignored: ../../etc"},
        {Fault::DeepName, nullptr, "", "Server folder with more than 64 levels deep ignored"},
        {Fault::HugeLiteral, "Contacts",
         lost + "Server " + proxied +
             " did not complete UID FETCH within 2 seconds (it was sending a literal of "
             "2147483648 bytes)",
         ""},
        {Fault::EndlessLine, "Contacts",
         lost + "Unreadable answer from " + proxied + ": response longer than 1048576 bytes", ""},
        {Fault::HugeExists, "Contacts",
         "The server announced 4000000000 messages in folder Contacts but gave no UID for message",
         ""},
        {Fault::ForeignAppendUid, "Tasks", "There was an error uploading messages.",
         "reported the appended message under UIDVALIDITY"},
        {Fault::BrokenBodyStructure, "Contacts",
         lost + "Unreadable answer from " + proxied + ": list not closed at the end of the line",
         ""},
        {Fault::ByteASecond, "Contacts",
         lost + "Server " + proxied + " did not complete UID FETCH within 2 seconds", ""},
        {Fault::ClosedInsideALiteral, "Contacts",
         lost + "Connection to " + proxied + " closed by the server", ""},
    };
    // Folders the hostile lists add are theirs to take away again; the user's folders must keep
    // every item.
    const StoreContents own = Contents("alice");
    const std::filesystem::path outsideOf = Root("alice");
    const std::set<std::string> outside = FilesBelow(dir_.path(), outsideOf);
    int waiting = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(FaultName(c.fault));
        // Something to download for the faults in message bodies, something to upload for
        // APPENDUID.
        const std::string arriving = "Arriving " + std::to_string(++waiting);
        AppendOnServer("alice", "Contacts", {arriving});
        CreateItems("alice", "Tasks", "task", {"Leaving " + std::to_string(waiting)});
        const StoreContents before = Contents("alice");

        proxy.SetFault(c.fault);
        const SyncResult run =
            c.folder ? Sync("alice", {"--folder", PathOf("alice", c.folder)}) : Sync("alice");
        proxy.SetFault(Fault::None);
        EXPECT_LT(run.Status, 128) << "the run did not end by itself\n" << run.Errors;
        if (!c.error.empty()) {
            EXPECT_EQ(run.Status, 1);
            EXPECT_NE(run.Errors.find(c.error), std::string::npos) << run.Errors;
        }
        if (!c.logged.empty()) {
            EXPECT_NE(FileText(Root("alice") / "local" / "Corvane GroupWare" / "Fernlink.log")
                          .find(c.logged),
                      std::string::npos);
        }

        const StoreContents after = Contents("alice");
        for (const auto& [folder, subjects] : before) {
            if (!own.contains(folder)) continue;
            SCOPED_TRACE(folder);
            ASSERT_TRUE(after.contains(folder)) << "a folder was lost";
            for (const std::string& subject : subjects)
                EXPECT_TRUE(after.at(folder).contains(subject)) << subject << " was lost";
        }
        for (const auto& [folder, subjects] : after)
            EXPECT_LE(std::count(folder.begin(), folder.end(), '/'), 64) << folder.substr(0, 200);
        EXPECT_EQ(FilesBelow(dir_.path(), outsideOf), outside);
    }

    // Against the server as it is, the runs settle: everything arrived, the folders the
    // hostile lists made locally are gone again.
    EXPECT_LE(SyncUntilClean("alice", {}, 3), 3);
    const StoreContents settled = Contents("alice");
    for (int i = 1; i <= waiting; ++i) {
        EXPECT_TRUE(
            settled.at(PathOf("alice", "Contacts")).contains("Arriving " + std::to_string(i)));
        EXPECT_TRUE(settled.at(PathOf("alice", "Tasks")).contains("Leaving " + std::to_string(i)));
    }
    for (const auto& [folder, subjects] : settled) {
        EXPECT_EQ(folder.find(".."), std::string::npos) << folder;
        EXPECT_EQ(folder.find("deep"), std::string::npos) << folder.substr(0, 200);
    }
}

// A message larger than the limit is skipped with an error that names its folder and UID; the
// rest of the folder arrives, and the next run does the same again without failing the folder.
TEST_F(ServerFaults, AMessageOverTheSizeLimitIsSkippedAndTheRestArrives) {
    SetUpMailbox("alice", true);
    {
        fl::test::ScopedEnv root("FERNLINK_DESKTOP_ROOT", Root("alice").string());
        auto machine =
            win::RegKey::Create(win::HKEY_LOCAL_MACHINE, kPluginRegistryKey, win::KEY_ALL_ACCESS);
        ASSERT_TRUE(machine.ok());
        ASSERT_EQ(machine.value().SetDword(kMaxMessageSizeValue, 4096), win::ERROR_SUCCESS);
    }
    ASSERT_EQ(Sync("alice").Status, 0);  // makes the server's folders
    AppendOnServer("alice", "Contacts", {"Small 1"});
    AppendOnServer("alice", "Contacts", {"Large"}, std::string(8000, 'x') + "\r\n");
    AppendOnServer("alice", "Contacts", {"Small 2"});
    const std::string expected = "Download error in folder Contacts, UID 2: Message with UID 2 in ";

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const SyncResult result = Sync("alice", {"--folder", PathOf("alice", "Contacts")});
        EXPECT_EQ(result.Status, 1) << result.Errors;
        EXPECT_NE(result.Errors.find("more than the limit of 4096; not fetched"), std::string::npos)
            << result.Errors;
        EXPECT_EQ(result.Errors.find("connection to the server was lost"), std::string::npos)
            << result.Errors;
        EXPECT_EQ(Subjects("alice", "Contacts"), (Strings{"Small 1", "Small 2"}));
        const std::string log =
            FileText(Root("alice") / "local" / "Corvane GroupWare" / "Fernlink.log");
        EXPECT_EQ(Occurrences(log, expected), static_cast<size_t>(run)) << log;
    }
    EXPECT_EQ(ServerSubjects("alice", "Contacts"), (Strings{"Large", "Small 1", "Small 2"}));
    EXPECT_EQ(LogInconsistency("alice", "Contacts"), "");
}

}  // namespace
}  // namespace fernlink::test
