/*
 * These tests cover the host loading extensions listed in the machine registry. The fixture writes
 * one registry entry for the test extension, swaps in scripted message boxes, and clears the
 * extension's journal. Each test then drives the host by script or by direct calls. It checks what
 * the extension saw through the lines that the extension writes to its journal, filtered by
 * prefix. TearDown destroys the host before it restores the earlier message box provider and the
 * registry's read-only setting.
 */
#include "platform/outlook/host/host_extensions.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/com/late_bound.h"
#include "platform/outlook/host/script.h"
#include "platform/outlook/object_model/explorer.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/registry.h"
#include "tests/platform/outlook/extension_fixture.h"
#include "tests/support/temp_dir.h"

namespace outlook::test {
namespace {

using Lines = std::vector<std::string>;

// A headless host whose machine registers the test extension.
class HostExtensionsTest : public ::testing::Test {
protected:
    // The local machine registry is made writable so that the entry can be created. The value is a
    // ';'-separated list: "4.0", the test library's path, "1", and the fixture's context map and
    // interface map.
    void SetUp() override {
        win::SetLocalMachineReadOnly(false);
        host_ = std::make_unique<Host>(root_.path());
        auto key =
            win::RegKey::Create(win::HKEY_LOCAL_MACHINE, kExtensionsKey, win::KEY_ALL_ACCESS);
        ASSERT_TRUE(key.ok());
        ASSERT_EQ(key.value().SetString("Test Extension", "4.0;" + TestExtensionPath() + ";1;" +
                                                              kContextMap + ";" + kInterfaceMap),
                  win::ERROR_SUCCESS);
        // The earlier provider is kept so that TearDown can put it back. The journal is cleared
        // last, so no test sees entries from earlier runs.
        previous_boxes_ = win::SetMessageBoxProvider(boxes_);
        ResetTestExtensionJournal();
    }
    void TearDown() override {
        // The host is destroyed first, and the restores then run in the reverse order of SetUp.
        host_.reset();
        win::SetMessageBoxProvider(previous_boxes_);
        win::SetLocalMachineReadOnly(std::nullopt);
    }

    // out_ is cleared on each call, so it holds only the listing of the latest script.
    std::optional<ScriptError> Run(const std::string& script) {
        std::istringstream in(script);
        out_.str("");
        return RunScript(*host_, in, out_);
    }

    fl::test::TempDir root_;
    std::unique_ptr<Host> host_;
    std::ostringstream out_;
    std::shared_ptr<win::ScriptedMessageBoxes> boxes_ =
        std::make_shared<win::ScriptedMessageBoxes>();
    std::shared_ptr<win::MessageBoxProvider> previous_boxes_;
};

// One script takes the host from opening a profile to closing the explorer. The journal then shows
// four Install calls in the order of the contexts entered and one command. On the pages it shows
// an apply for each of the apply and ok presses, then a reset when the options sheet is cancelled.
// For the window it shows the messages for deactivation, close and destroy, and it ends with the
// hooks removed.
TEST_F(HostExtensionsTest, AScriptDrivesTheWholeChain) {
    auto error = Run(R"(profile Test
add-store "Personal Folders"
load-extensions
show-folder "Personal Folders/Inbox"
activate-app off
open-property-sheet folder "Personal Folders/Contacts"
edit-page
press-sheet apply
press-sheet ok
open-property-sheet tools-options
press-sheet cancel
close-explorer
)");
    ASSERT_FALSE(error.has_value()) << error->line << ": " << error->message;
    EXPECT_NE(out_.str().find("extension Test Extension\n"), std::string::npos) << out_.str();
    EXPECT_NE(out_.str().find("page \"Test Extension Page\" (Test Extension)\n"),
              std::string::npos);
    EXPECT_EQ(TestExtensionJournal("Install "),
              (Lines{"Install 14", "Install 1", "Install 2", "Install 12"}));
    EXPECT_EQ(TestExtensionJournal("Application"), Lines{"Application ok"});
    EXPECT_EQ(TestExtensionJournal("Session"), Lines{"Session ok"});
    EXPECT_EQ(TestExtensionJournal("DoCommand"), Lines{"DoCommand 62564"});
    EXPECT_EQ(TestExtensionJournal("Page PSN"),
              (Lines{"Page PSN_APPLY 0", "Page PSN_APPLY 1", "Page PSN_RESET"}));
    EXPECT_EQ(TestExtensionJournal("CallWndProc"),
              (Lines{"CallWndProc WM_ACTIVATEAPP 0", "CallWndProc WM_CLOSE 0",
                     "CallWndProc WM_DESTROY 0"}));
    EXPECT_EQ(TestExtensionJournal().back(), "hooks removed");
}

TEST_F(HostExtensionsTest, FailingLinesStopTheScriptWithTheirNumber) {
    struct Case {
        std::string script;
        std::size_t line;
        std::string message;
    };
    const Case cases[] = {
        {"profile Test\nload-extensions\nopen-property-sheet tools-options\npress-sheet apply\n", 4,
         "Apply is disabled"},
        {"profile Test\nload-extensions\n\nanswer-box maybe\n", 4, "not a message box answer"},
        {"profile Test\nload-extensions\nload-extensions\n", 3, "loaded already"},
        {"profile Test\nload-extensions viewer mail\n", 2, "not an extension context"},
        {"load-extensions\n", 1, "no profile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        host_.reset();
        host_ = std::make_unique<Host>(root_.path());
        auto error = Run(c.script);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->line, c.line);
        EXPECT_NE(error->message.find(c.message), std::string::npos) << error->message;
    }
}

// ClickButton sends a left button press to the bar. The extension's GetMessage hook sees the press
// at the button's centre, relative to the bar. For a button at left 40, width 20, on a bar at left
// 10, x is 40 + 10 - 10 = 40.
TEST_F(HostExtensionsTest, ButtonClicksAndCommandsPassTheHooks) {
    ASSERT_FALSE(Run("profile Test\nload-extensions\nanswer-box no\n").has_value());
    auto explorer = host_->App()->ActiveExplorer();
    com::Ptr<CommandBar> bar;
    ASSERT_EQ(explorer->Bars()->Add("Corvane GroupWare", 1, true, bar), com::S_OK);
    com::Ptr<CommandBarButton> first;
    com::Ptr<CommandBarButton> second;
    ASSERT_EQ(bar->AddButton(1, 0, true, first), com::S_OK);
    ASSERT_EQ(bar->AddButton(1, 0, true, second), com::S_OK);
    ASSERT_EQ(com::PutProperty(first.get(), "Caption", "Mailbox"), com::S_OK);
    ASSERT_EQ(com::PutProperty(second.get(), "Caption", "Synchronize"), com::S_OK);
    // The journal is cleared after the bar is built, so only the click's messages are compared.
    ResetTestExtensionJournal();

    ASSERT_TRUE(host_->ClickButton("Synchronize").ok());
    const ScreenRect button = bar->ButtonRect(second.get());
    const ScreenRect whole = bar->Rect();
    const std::string expected = "GetMessage WM_LBUTTONDOWN MsoCommandBar Corvane GroupWare " +
                                 std::to_string(button.left + button.width / 2 - whole.left) + "," +
                                 std::to_string(button.top + button.height / 2 - whole.top);
    EXPECT_EQ(TestExtensionJournal("GetMessage"), Lines{expected});

    // The extension's own command asks a message box; the script's answer is given.
    auto* window = host_->Extensions().Window();
    ASSERT_NE(window, nullptr);
    // The extension's first command ID is posted to its window, and the queue is then pumped to
    // run the command. The command asks a box, which is answered by the script's earlier
    // "answer-box no". show-boxes then lists that box with the value the journal recorded.
    ASSERT_TRUE(win::PostMessage(window->window(), win::WM_COMMAND, kFirstExtensionCommand, 0));
    win::ProcessPendingMessages();
    EXPECT_EQ(TestExtensionJournal("MessageBox"), Lines{"MessageBox 7"});
    ASSERT_FALSE(Run("show-boxes\n").has_value());
    EXPECT_EQ(out_.str(), "box \"Test Extension\": \"Run the test command?\" -> 7\n");
}

}  // namespace
}  // namespace outlook::test
