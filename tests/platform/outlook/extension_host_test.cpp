/*
 * Drives the extension host against the test extension: registrations go into the desktop's
 * registry, LoadRegistered reads them into libraries, and InstallContexts or Install calls each
 * library's entry point for the contexts its map names. The extension writes what it is asked into
 * a journal, which the tests compare line by line. Values that cannot be used while loading end up
 * as lines in log_. The ExplorerTest fixture adds an explorer window with a viewer install and a
 * command bar, so the extension's window hooks, posted commands and message boxes can be watched
 * through the same journal.
 */
#include "platform/outlook/extensions/extension_host.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/outlook/extensions/explorer_window.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/registry.h"
#include "platform/win/window.h"
#include "tests/platform/outlook/extension_fixture.h"
#include "tests/platform/outlook/test_extension/test_extension.h"
#include "tests/support/test_paths.h"

namespace outlook::test {
namespace {

using Lines = std::vector<std::string>;

// Each case gives an install order, and the journal must follow it, skipping contexts the map
// leaves out. The test extension's map holds SESSION, VIEWER, PROPERTYSHEETS and TASK, which the
// journal shows as their numbers, so the first order yields 14, 1, 2, 12. In the second order
// READNOTEMESSAGE and ADDRBOOK give no line, and the rest keep their relative order.
TEST_F(ExtensionTest, InstalledInTheContextsOfItsMapInTheChosenOrder) {
    RegisterTestExtension();
    // The fake application lets the extension's Application probe succeed; no session is set, so
    // its Session probe reports missing.
    site_->application = MakeFakeApplication();
    const std::vector<std::pair<std::vector<ULONG>, Lines>> cases = {
        {{EECONTEXT_TASK, EECONTEXT_SESSION, EECONTEXT_VIEWER, EECONTEXT_PROPERTYSHEETS},
         {"Install 14", "Install 1", "Install 2", "Install 12"}},
        {{EECONTEXT_PROPERTYSHEETS, EECONTEXT_READNOTEMESSAGE, EECONTEXT_VIEWER, EECONTEXT_TASK,
          EECONTEXT_ADDRBOOK, EECONTEXT_SESSION},
         {"Install 12", "Install 2", "Install 14", "Install 1"}},
    };
    for (const auto& [order, expected] : cases) {
        SCOPED_TRACE(expected.front());
        // A fresh host for each case, so that its destruction can be checked for the release of
        // the extension object.
        auto host = MakeHost();
        ASSERT_EQ(host->LoadRegistered(), Lines{"Test Extension"});
        host->InstallContexts(order, callback_.get());
        EXPECT_EQ(Journal("Install"), expected);
        // The entry point is called once per context and always gives the one object.
        EXPECT_EQ(Journal("InitExtensionLibrary").size(), 4u);
        EXPECT_EQ(Journal("Application"), Lines{"Application ok"});
        EXPECT_EQ(Journal("Session"), Lines{"Session missing"});  // this site has no session
        EXPECT_TRUE(host->InstalledIn(EECONTEXT_READNOTEMESSAGE).empty());
        EXPECT_EQ(host->InstalledIn(EECONTEXT_VIEWER).size(), 1u);
        // The installed contexts still hold the object while the host lives.
        EXPECT_TRUE(Journal("destroyed").empty());
        host.reset();
        EXPECT_EQ(Journal("destroyed"), Lines{"destroyed"});  // every reference was released
        // Empties the journal so the next case starts from nothing.
        ResetJournal();
    }
    // No value was refused in either case, so nothing was logged.
    EXPECT_TRUE(log_.empty());
}

// The queries each map draws show that interface map character 0 selects Commands, character 1
// UserEvents and character 5 PropertySheets. An empty map counts as naming every interface, so it
// draws the same three queries as 1100010. Each queried interface shows once in the journal,
// although four contexts are installed.
TEST_F(ExtensionTest, QueriedOnlyForTheInterfacesItsMapNames) {
    const std::vector<std::pair<std::string, Lines>> cases = {
        {"1100010",
         {"QueryInterface IExchExtCommands", "QueryInterface IExchExtUserEvents",
          "QueryInterface IExchExtPropertySheets"}},
        {"0000010", {"QueryInterface IExchExtPropertySheets"}},
        {"1", {"QueryInterface IExchExtCommands"}},
        {"",
         {"QueryInterface IExchExtCommands", "QueryInterface IExchExtUserEvents",
          "QueryInterface IExchExtPropertySheets"}},
    };
    for (const auto& [map, expected] : cases) {
        SCOPED_TRACE(map);
        // Registering again overwrites the value, so each case loads with its own interface map.
        RegisterTestExtension(kContextMap, map);
        auto host = MakeHost();
        ASSERT_EQ(host->LoadRegistered().size(), 1u);
        host->InstallContexts(
            {EECONTEXT_SESSION, EECONTEXT_VIEWER, EECONTEXT_PROPERTYSHEETS, EECONTEXT_TASK},
            callback_.get());
        EXPECT_EQ(Journal("QueryInterface"), expected);
        const auto viewer = host->InstalledIn(EECONTEXT_VIEWER);
        ASSERT_EQ(viewer.size(), 1u);
        // The viewer's commands pointer is set only when the map names Commands: an empty map, or
        // a first character of 1.
        EXPECT_EQ(static_cast<bool>(viewer[0].commands), map.empty() || map[0] == '1');
        // MessageEvents is queried in none of these cases, so it stays empty.
        EXPECT_FALSE(viewer[0].message_events);
        ResetJournal();
    }
}

// Four registrations that cannot load and one DWORD value come before one usable extension.
// Loading must skip all five, log one line for each, and still return the usable one.
TEST_F(ExtensionTest, LibrariesThatCannotBeUsedAreLoggedAndSkipped) {
    // Entry 7 has no export name, so this library is refused by its ordinal.
    Register("Outlook Setup Extension", "4.0;Outxxx.dll;7;000000000000000;0000000000;OutXXX");
    Register("Missing", "4.0;" + (root_ / "libmissing.so").string() + ";1");
    // A built library that lacks InitExtensionLibrary, the export that entry 1 names.
    Register("No Entry", "4.0;" + fl::test::BuiltLibrary("libflcom.so").string() + ";1");
    // Only version 4.0 is accepted, so this is refused even though its library is the working test
    // extension.
    Register("Old", "3.0;" + TestExtensionPath() + ";1");
    {
        // Number is written as a DWORD rather than as a registration string, and it must be logged
        // and skipped like the others.
        auto key = win::RegKey::Open(win::HKEY_LOCAL_MACHINE, kExtensionsKey, win::KEY_ALL_ACCESS);
        ASSERT_EQ(key.value().SetDword("Number", 1), win::ERROR_SUCCESS);
    }
    RegisterTestExtension();
    EXPECT_EQ(host_->LoadRegistered(), Lines{"Test Extension"});
    // Five log lines, one per refused value; the positional checks below rely on this order of
    // logging.
    ASSERT_EQ(log_.size(), 5u);
    const Lines names = {"Old", "Number", "Outlook Setup Extension", "Missing", "No Entry"};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        // The tag wraps the value name, so each name matches only in the line that reports it.
        const std::string tag = ": " + name + ": ";
        EXPECT_EQ(std::count_if(
                      log_.begin(), log_.end(),
                      [&](const std::string& line) { return line.find(tag) != std::string::npos; }),
                  1);
    }
    EXPECT_NE(log_[2].find("ordinal 7"), std::string::npos);
    EXPECT_NE(log_[3].find("libmissing.so"), std::string::npos);
    EXPECT_NE(log_[4].find("InitExtensionLibrary"), std::string::npos);
    // The one usable library still works.
    EXPECT_EQ(host_->Install(EECONTEXT_SESSION, callback_.get()), 1);
}

// Fixture with an explorer window over the loaded extension, its viewer installed, and a command
// bar whose clicks are recorded.
class ExplorerTest : public ExtensionTest {
protected:
    void SetUp() override {
        ExtensionTest::SetUp();
        RegisterTestExtension();
        ASSERT_EQ(host_->LoadRegistered().size(), 1u);
        explorer_ = std::make_unique<ExplorerWindow>(*host_, site_, "Inbox - Outlook",
                                                     win::RECT{100, 100, 900, 700});
        // Returning true lets the close go ahead; both callbacks record their order in events_.
        explorer_->on_close = [this] {
            events_.push_back("close");
            return true;
        };
        explorer_->on_destroy = [this] { events_.push_back("destroy"); };
        // The viewer install needs the library loaded and its contexts installed first. The
        // journal is cleared afterwards, so each test sees only its own events.
        host_->InstallContexts({EECONTEXT_TASK, EECONTEXT_SESSION}, callback_.get());
        ASSERT_EQ(explorer_->InstallViewer(), 1);
        bar_ = explorer_->AddCommandBar("Corvane GroupWare", {0, 0, 400, 26},
                                        [this](win::POINT point) { clicks_.push_back(point); });
        ResetJournal();
    }
    // explorer_ was built over *host_ and site_, so it is released before the base teardown runs.
    void TearDown() override {
        explorer_.reset();
        ExtensionTest::TearDown();
    }

    std::unique_ptr<ExplorerWindow> explorer_;
    // Handle of the command bar window, which the explorer's destruction also destroys.
    win::HWND bar_ = nullptr;
    Lines events_;
    std::vector<win::POINT> clicks_;
};

// The extension's WH_CALLWNDPROC hook journals each message sent to the explorer together with its
// wParam. Closing gives WM_CLOSE and then WM_DESTROY, after which the hooks are removed.
TEST_F(ExplorerTest, CallWndProcHookSeesCloseThenDestroyOfTheExplorer) {
    explorer_->ActivateApp(false);
    explorer_->Close();
    EXPECT_EQ(Journal("CallWndProc"),
              (Lines{"CallWndProc WM_ACTIVATEAPP 0", "CallWndProc WM_CLOSE 0",
                     "CallWndProc WM_DESTROY 0"}));
    EXPECT_EQ(Journal().back(), "hooks removed");
    EXPECT_EQ(events_, (Lines{"close", "destroy"}));
    EXPECT_FALSE(explorer_->IsOpen());
    EXPECT_FALSE(win::IsWindow(bar_));  // the command bar went with its explorer
    // Messages to the dead explorer fail cleanly and reach nobody.
    EXPECT_FALSE(win::PostMessage(explorer_->window(), win::WM_COMMAND, 1, 0));
    EXPECT_EQ(win::SendMessage(explorer_->window(), win::WM_CLOSE, 0, 0), 0);
    // The count stays at three: neither message sent to the dead window reached the hook.
    EXPECT_EQ(Journal("CallWndProc").size(), 3u);
}

// Destroying a child sends WM_PARENTNOTIFY to the explorer with WM_DESTROY in the low word of
// wParam, and the journal prints that number.
TEST_F(ExplorerTest, ChildDestructionReachesTheHookAsParentNotify) {
    ASSERT_TRUE(win::DestroyWindow(bar_));
    EXPECT_EQ(Journal("CallWndProc"),
              (Lines{"CallWndProc WM_PARENTNOTIFY " + std::to_string(win::WM_DESTROY)}));
}

// OnObjectChange posts its WM_COMMAND instead of sending it, so the command shows only once the
// queue is pumped. The GetMessage hook sees it first, and then DoCommand receives the same id.
TEST_F(ExplorerTest, ObjectChangePostsACommandThatComesBackThroughDoCommand) {
    explorer_->ShowObject({}, {});
    EXPECT_EQ(Journal(), Lines{"OnObjectChange"});  // nothing more until the loop runs
    // Exactly one posted message was waiting.
    EXPECT_EQ(win::ProcessPendingMessages(), 1);
    EXPECT_EQ(Journal(),
              (Lines{"OnObjectChange", "GetMessage WM_COMMAND 62564", "DoCommand 62564"}));
    explorer_->SelectionChanged();
    EXPECT_EQ(Journal().back(), "OnSelectionChange");
}

TEST_F(ExplorerTest, GetMessageHookSeesClicksOnTheCommandBar) {
    // MAKELPARAM puts x in the low word and y in the high word, so the click lands at 35,12. The
    // hook journals it with the bar's class and caption, and the bar's callback receives the same
    // point.
    ASSERT_TRUE(
        win::PostMessage(bar_, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(35, 12)));
    EXPECT_EQ(win::ProcessPendingMessages(), 1);
    EXPECT_EQ(Journal(), Lines{"GetMessage WM_LBUTTONDOWN MsoCommandBar Corvane GroupWare 35,12"});
    ASSERT_EQ(clicks_.size(), 1u);
    EXPECT_EQ(clicks_[0], (win::POINT{35, 12}));
}

TEST_F(ExplorerTest, ExtensionCommandAnswersAScriptedMessageBox) {
    // Each pass queues one scripted answer. The extension's command shows a box owned by the
    // explorer and journals what came back, so both IDNO and IDYES must arrive unchanged.
    for (int answer : {win::IDNO, win::IDYES}) {
        SCOPED_TRACE(answer);
        ResetJournal();
        // Empties the boxes recorded in the previous pass, so index 0 is this pass's box.
        boxes_->Clear();
        boxes_->QueueAnswer(answer);
        ASSERT_TRUE(
            win::PostMessage(explorer_->window(), win::WM_COMMAND, kFirstExtensionCommand, 0));
        win::ProcessPendingMessages();
        EXPECT_EQ(Journal("MessageBox"), Lines{"MessageBox " + std::to_string(answer)});
        ASSERT_EQ(boxes_->Boxes().size(), 1u);
        EXPECT_EQ(boxes_->Boxes()[0].request.owner, explorer_->window());
        EXPECT_EQ(boxes_->Boxes()[0].request.caption, "Test Extension");
        EXPECT_TRUE(boxes_->Boxes()[0].scripted);
    }
}

}  // namespace
}  // namespace outlook::test
