// "fernlink-sync list", the default desktop root, and the names offered after a wrong one.

#include <gtest/gtest.h>

#include "tests/tools/fernlink-sync/sync_cli_fixture.h"

namespace fernlink::test {
namespace {

using FernlinkSyncList = SyncCliTest;

TEST_F(FernlinkSyncList, ListShowsStoresFoldersAndTheirState) {
    SetUpMailbox("alice", true);
    const std::string root = Root("alice").string();
    const std::string port = std::to_string(server_.Port());

    // Before the first run the folders have no server name and were never synchronised.
    const SyncResult fresh = Run({"list", "--root", root});
    ASSERT_EQ(fresh.Status, 0) << fresh.Errors;
    EXPECT_NE(fresh.Output.find(StoreOf("alice") + "  alice@127.0.0.1:" + port +
                                ", password remembered\n"),
              std::string::npos)
        << fresh.Output;
    EXPECT_NE(fresh.Output.find("never"), std::string::npos) << fresh.Output;

    ASSERT_EQ(Sync("alice").Status, 0);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        SyncProcess::Environment env;
        int status;
        std::vector<std::string> output;  // lines or parts of lines expected on standard output
        std::vector<std::string> errors;  // ... on standard error
    };
    const Case cases[] = {
        {"list",
         {"list", "--root", root},
         {},
         0,
         {"Folder", "Server", "Class", "Last synchronised", "Contacts", "IPF.Contact",
          "IPF.Appointment", "Tasks"},
         {}},
        // The platform's variable names the root when --root is left out.
        {"default root", {"list"}, {{"FERNLINK_DESKTOP_ROOT", root}}, 0, {StoreOf("alice")}, {}},
        {"wrong store in list",
         {"list", "--root", root, "--store", "Nobody"},
         {},
         1,
         {},
         {"no store 'Nobody'", "The stores set up for the server:", "  " + StoreOf("alice")}},
        {"wrong store in a run",
         {"--root", root, "--store", "Nobody"},
         {},
         1,
         {},
         {"The stores set up for the server:", "  " + StoreOf("alice")}},
        {"wrong folder in a run",
         {"--root", root, "--folder", PathOf("alice", "Contcts")},
         {},
         1,
         {},
         {"no folder", "The folders of the stores set up for the server:",
          "  " + PathOf("alice", "Contacts") + "\n", "  " + PathOf("alice", "Calendar") + "\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SyncResult result = Run(c.args, "", c.env);
        EXPECT_EQ(result.Status, c.status) << result.Errors;
        for (const auto& part : c.output)
            EXPECT_NE(result.Output.find(part), std::string::npos) << part << "\n" << result.Output;
        for (const auto& part : c.errors)
            EXPECT_NE(result.Errors.find(part), std::string::npos) << part << "\n" << result.Errors;
    }
    // After the run every folder has its server name and a time, none says "never".
    const SyncResult synced = Run({"list", "--root", root});
    EXPECT_EQ(synced.Output.find("never"), std::string::npos) << synced.Output;
    EXPECT_EQ(synced.Output.find("  -  "), std::string::npos) << synced.Output;
}

}  // namespace
}  // namespace fernlink::test

namespace fernlink::test {
namespace {

// What a run prints into a pipe: one line per folder by default, nothing but errors with -q, the
// counters with --progress, the plug-in's log lines on standard error with -v.
TEST_F(FernlinkSyncList, OutputIsOneLinePerFolderWhenPiped) {
    SetUpMailbox("alice", true);
    CreateItems("alice", "Contacts", "contact", {"Ann"});
    const std::string contacts = "Synchronizing " + PathOf("alice", "Contacts") + "\n";
    struct Case {
        std::vector<std::string> more;
        std::string output;           // expected exactly, or
        std::vector<std::string> in;  // expected parts of the output
        std::vector<std::string> notIn;
        std::string errorsPart;
    };
    const Case cases[] = {
        {{"--folder", PathOf("alice", "Contacts")},
         "Synchronizing " + PathOf("alice", "Contacts") + "\n",
         {},
         {},
         ""},
        {{},
         "",
         {contacts, "Synchronizing " + PathOf("alice", "Tasks") + "\n"},
         {"Connecting"},
         ""},
        {{"-q"}, "", {}, {}, ""},
        {{"--progress", "--folder", PathOf("alice", "Contacts")},
         "",
         {contacts, "Connecting to 127.0.0.1:"},
         {},
         ""},
        {{"-v", "--folder", PathOf("alice", "Contacts")}, "", {contacts}, {}, "log: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.more));
        const SyncResult result = Sync("alice", c.more);
        EXPECT_EQ(result.Status, 0) << result.Errors;
        if (c.in.empty()) {
            EXPECT_EQ(result.Output, c.output);
        }
        for (const auto& part : c.in)
            EXPECT_NE(result.Output.find(part), std::string::npos) << part << result.Output;
        for (const auto& part : c.notIn)
            EXPECT_EQ(result.Output.find(part), std::string::npos) << part << result.Output;
        if (!c.errorsPart.empty()) {
            EXPECT_NE(result.Errors.find(c.errorsPart), std::string::npos) << result.Errors;
        }
    }
}

}  // namespace
}  // namespace fernlink::test
