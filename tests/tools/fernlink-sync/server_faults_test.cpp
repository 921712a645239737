// fernlink-sync against a server that sends what the client will not take: the run says what
// happened, goes on with the rest, and loses nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fernlink/imap/uIMAPAccountSecurity.h"
#include "fernlink/imap/uIMAPSettings.h"
#include "platform/win/registry.h"
#include "tests/support/scoped_env.h"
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
