/*
 * These tests cover the host's script language and how it registers the client version. Script
 * lines are split into words and version strings are parsed. Scripts build folders and items of
 * every kind, checked through MAPI properties and the item object. Failures are reported with
 * their line number, and quit ends a script. The host program is also run as a separate process
 * and judged by its exit code. HostTest runs scripts on the fixture's host and reads item
 * properties back by folder and subject.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/mapi/mapi_util.h"
#include "platform/mapi/named_prop.h"
#include "platform/mapi/tags.h"
#include "platform/outlook/host/script.h"
#include "platform/outlook/host/version_stamp.h"
#include "platform/win/file_version.h"
#include "platform/win/process_start.h"
#include "platform/win/registry.h"
#include "tests/platform/outlook/outlook_fixture.h"
#include "tests/support/test_paths.h"

namespace outlook::test {
namespace {

// Words are split on spaces and tabs, and leading and trailing blanks are dropped. A quote may
// start partway through a word, so subject="Hi there" becomes one word without the quotes. Inside
// quotes a backslash takes the next character as it is, and "" gives an empty word. An unclosed
// quote or a trailing backslash gives an error instead of words.
TEST(ScriptLine, SplitsWordsAndQuotedArguments) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
        std::string error;
    };
    const Case cases[] = {
        {"click Synchronize", {"click", "Synchronize"}, ""},
        {"  show-folder\t\"Box/Deleted Items\"  ", {"show-folder", "Box/Deleted Items"}, ""},
        {"create-item Box/Inbox mail subject=\"Hi there\" to=a@b.c",
         {"create-item", "Box/Inbox", "mail", "subject=Hi there", "to=a@b.c"},
         ""},
        {R"(echo "say \"yes\"" "a\\b" "")", {"echo", "say \"yes\"", "a\\b", ""}, ""},
        {"echo \"open", {}, "a quote is not closed"},
        {"echo \"a\\", {}, "a backslash ends the line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto line = SplitScriptLine(c.line);
        EXPECT_EQ(line.error, c.error);
        // Words are compared only for lines that split without an error.
        if (c.error.empty()) {
            EXPECT_EQ(line.words, c.words);
        }
    }
}

// Two to four dot-separated numbers parse, and missing parts become zero. A lone number fails, as
// do an empty part, a fifth part, letters, and a part too big for 16 bits such as 70000.
TEST(Version, ParsesTwoToFourNumbers) {
    EXPECT_EQ(ParseVersion("11.0"), win::FileVersion::FromParts(11, 0, 0, 0));
    EXPECT_EQ(ParseVersion("8.5.3.2"), win::FileVersion::FromParts(8, 5, 3, 2));
    for (const char* bad : {"11", "11.", ".1", "1.2.3.4.5", "a.b", "70000.0", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseVersion(bad));
    }
}

class HostTest : public OutlookFixture {
protected:
    // output is optional. When it is given, it receives the listing even if the script failed.
    std::optional<ScriptError> Run(const std::string& script, std::string* output = nullptr) {
        std::istringstream in(script);
        std::ostringstream out;
        auto error = RunScript(*host_, in, out);
        if (output) *output = out.str();
        return error;
    }
    // The item is found by subject and its given properties are read. A failed lookup or open is
    // recorded as a test failure. An entry that is not a message gives empty values.
    mapi::PropValues ItemProps(std::string_view folder, std::string_view subject,
                               mapi::PropTagArray tags) {
        mapi::Binary entry;
        EXPECT_TRUE(host_->FindItem(folder, subject, entry).ok());
        ULONG type = 0;
        com::Ptr<com::IUnknown> object;
        EXPECT_EQ(host_->Session()->OpenEntry(entry, nullptr, 0, type, object), com::S_OK);
        auto message = object.As<mapi::IMessage>();
        mapi::PropValues values;
        if (message) (void)message->GetProps(&tags, 0, values);
        return values;
    }
};

// The registered path is a default value, with a Path value naming its folder. The file version at
// that path starts at 11.0 and then follows a version line in a script. A version that does not
// parse makes the script fail.
TEST_F(HostTest, RegistersTheClientVersionUnderAppPaths) {
    auto readRegistered = [] {
        auto key = win::RegKey::Open(win::HKEY_LOCAL_MACHINE, kAppPathsKey, win::KEY_READ);
        EXPECT_TRUE(key);
        auto path = key.value().QueryString("");
        EXPECT_TRUE(path);
        auto folder = key.value().QueryString("Path");
        EXPECT_EQ(folder.value_or(""),
                  std::filesystem::path(path.value_or("")).parent_path().string());
        return win::GetFileVersionInfo(path.value_or(""));
    };
    EXPECT_EQ(readRegistered(), win::FileVersion::FromParts(11, 0, 0, 0));
    ASSERT_FALSE(Run("version 8.0\n"));
    EXPECT_EQ(readRegistered(), win::FileVersion::FromParts(8, 0, 0, 0));
    EXPECT_TRUE(Run("version eight\n"));
}

// The folder lines create, rename, move and delete folders, checking each result with expect
// lines. The item lines create one item of each kind, then change the meeting's busy status.
// Deleting Spam moves it to Deleted Items, so each folder ends with one item.
TEST_F(HostTest, ScriptBuildsFoldersAndItemsOfEveryKind) {
    auto attachment = root_ / "notes.txt";
    std::ofstream(attachment) << "attached";
    std::string output;
    auto error =
        Run("# folders\n"
            "create-folder Box/Shared IPF.Contact\n"
            "create-folder Box/Archive\n"
            "rename-folder Box/Shared People\n"
            "move-folder Box/People Box/Archive\n"
            "create-folder Box/Gone\n"
            "delete-folder Box/Gone\n"
            "expect-no-folder Box/Gone\n"
            "expect-folder Box/Archive/People\n"
            "\n"
            "create-item Box/Archive/People contact subject=Ann name=\"Ann Smith\" "
            "email=ann@example.com\n"
            "create-item Box/Calendar appointment subject=Meeting start=\"2026-12-14 09:00\" "
            "end=\"2026-12-14 10:30\" busy=tentative sensitivity=private recurrence=weekly\n"
            "create-item Box/Tasks task subject=Report due=\"2026-12-20 12:00\" complete=false\n"
            "create-item Box/Notes note subject=Idea color=2\n"
            "create-item Box/Inbox mail subject=Hello to=\"a@example.com, b@example.com\" "
            "cc=c@example.com attach=" +
                attachment.string() +
                "\n"
                "change-item Box/Calendar Meeting busy=oof\n"
                "create-item Box/Inbox mail subject=Spam\n"
                "delete-item Box/Inbox Spam\n"
                "expect-items Box/Inbox 1\n"
                "expect-items \"Box/Deleted Items\" 1\n"
                "list-stores\n"
                "create-item Box/Calendar appointment subject=Lunch\n"
                "list-items Box/Calendar\n",
            &output);
    ASSERT_FALSE(error) << error->line << ": " << error->message;
    // Only list-stores and list-items write output. Lunch is listed before Meeting even though
    // Meeting was created first. The private sensitivity shows in parentheses.
    EXPECT_EQ(output, "Box\nLunch [IPM.Appointment]\nMeeting [IPM.Appointment] (private)\n");

    std::vector<FolderInfo> folders;
    ASSERT_TRUE(host_->ListFolders("Box", folders).ok());
    auto people = std::find_if(folders.begin(), folders.end(),
                               [](const FolderInfo& f) { return f.path == "Box/Archive/People"; });
    ASSERT_NE(people, folders.end());
    EXPECT_EQ(people->containerClass, "IPF.Contact");
    // The single item is the contact Ann, created after the folder was renamed and moved.
    EXPECT_EQ(people->itemCount, 1);

    auto meeting =
        ItemProps("Box/Calendar", "Meeting", {mapi::PR_MESSAGE_CLASS, mapi::PR_SENSITIVITY});
    EXPECT_EQ(*mapi::FindProp(meeting, mapi::PR_MESSAGE_CLASS)->As<std::string>(),
              "IPM.Appointment");
    // sensitivity=private reads back as 2 in PR_SENSITIVITY.
    EXPECT_EQ(*mapi::FindProp(meeting, mapi::PR_SENSITIVITY)->As<std::int32_t>(), 2);
    mapi::Binary entry;
    ASSERT_TRUE(host_->FindItem("Box/Calendar", "Meeting", entry).ok());
    com::Ptr<ItemObject> item;
    ASSERT_EQ(ItemObject::Open(host_->App()->Context(), entry, nullptr, item), com::S_OK);
    std::int32_t busy = 0;
    ASSERT_EQ(item->GetBusyStatus(busy), com::S_OK);
    // The busy status is read through the item object. It shows the later change-item value (oof),
    // not the tentative status set at creation.
    EXPECT_EQ(busy, olOutOfOffice);

    auto hello = ItemProps("Box/Inbox", "Hello", {mapi::PR_HASATTACH});
    // attach= adds the file, so PR_HASATTACH reads true.
    EXPECT_EQ(*mapi::FindProp(hello, mapi::PR_HASATTACH)->As<bool>(), true);
}

// Messages must match exactly. Line numbers count comment and blank lines. The first failing line
// stops the script, so "echo never" does not run.
TEST_F(HostTest, AFailingLineStopsTheScriptWithItsNumber) {
    struct Case {
        std::string script;
        std::size_t line;
        std::string message;
    };
    const Case cases[] = {
        {"echo a\n\nfrobnicate\necho never\n", 3, "unknown verb \"frobnicate\""},
        {"# c\nrename-folder Box/Inbox\n", 2, "usage: rename-folder PATH NEW-NAME"},
        {"create-folder Box/Nowhere/Sub\n", 1, "no folder \"Box/Nowhere\""},
        {"create-item Box/Inbox letter\n", 1,
         "unknown item kind \"letter\" (contact, appointment, task, note or mail)"},
        {"create-item Box/Calendar appointment start=tomorrow\n", 1,
         "start: not a time \"tomorrow\""},
        {"create-item Box/Inbox mail colour=red\n", 1, "unknown field \"colour\""},
        {"create-item Box/Inbox mail subject\n", 1, "expected field=value, found \"subject\""},
        {"echo \"open\n", 1, "a quote is not closed"},
        {"expect-items Box/Inbox 3\n", 1, "expected 3 items in \"Box/Inbox\", found 0"},
        {"delete-item Box/Inbox Nothing\n", 1, "no item \"Nothing\" in \"Box/Inbox\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto error = Run(c.script);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->line, c.line);
        EXPECT_EQ(error->message, c.message);
    }
}

// quit stops reading, so "after" is not echoed. It also withdraws the application, so a late-bound
// create of Outlook.Application gives MK_E_UNAVAILABLE.
TEST_F(HostTest, QuitEndsTheScriptAndWithdrawsTheApplication) {
    std::string output;
    ASSERT_FALSE(Run("echo before\nquit\necho after\n", &output));
    EXPECT_EQ(output, "before\n");
    com::Ptr<com::IDispatch> app;
    EXPECT_EQ(com::CreateOleObject("Outlook.Application", &app), com::MK_E_UNAVAILABLE);
}

// The host binary runs headless with its own root. It exits 0 when the script ends without error
// and 1 when a line fails. The good script leaves Box.pst under root/local. The lambda gives -1 if
// the process could not be run at all.
TEST(OutlookHostProgram, RunsAScriptAndReportsFailureByExitCode) {
    fl::test::TempDir dir;
    auto good = dir / "good.txt";
    auto bad = dir / "bad.txt";
    std::ofstream(good)
        << "profile Outlook\nadd-store Box\ncreate-folder Box/Work IPF.Task\nquit\n";
    std::ofstream(bad) << "profile Outlook\nshow-folder Box/Missing\n";
    auto run = [&](const std::filesystem::path& script) {
        auto rc = win::RunAndWait(std::vector<std::string>{
            fl::test::BuiltBinary("outlook-host").string(), "--headless", "--root",
            (dir / "root").string(), "--script", script.string()});
        EXPECT_TRUE(rc);
        return rc.value_or(-1);
    };
    EXPECT_EQ(run(good), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "root" / "local" / "Box.pst"));
    EXPECT_EQ(run(bad), 1);
    // A script that cannot be read fails too; a directory would otherwise read as an empty one.
    EXPECT_EQ(run(dir / "missing.txt"), 1);
    // A directory given as the script path must also make the program exit with 1.
    std::filesystem::create_directory(dir / "scripts");
    EXPECT_EQ(run(dir / "scripts"), 1);
}

}  // namespace
}  // namespace outlook::test
