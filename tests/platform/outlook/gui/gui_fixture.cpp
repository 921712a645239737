/*
 * Sets up the GUI tests. One QApplication runs on the offscreen platform for the whole program.
 * Each test gets its own desktop with a profile, a store, two items and the test extension
 * registered, and StartHost starts a host and its GUI on it. StopHost and TearDown undo this in
 * reverse, restoring the message box provider and the registry mode. Settle pumps both Qt events
 * and the desktop's posted messages, and WhenModal lets a test act on a modal dialog from inside
 * its exec loop.
 */
#include "tests/platform/outlook/gui/gui_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "platform/outlook/extensions/extension_registration.h"
#include "platform/outlook/host/host_extensions.h"
#include "platform/win/message_queue.h"
#include "platform/win/registry.h"
#include "tests/platform/outlook/extension_fixture.h"
#include "tests/support/test_paths.h"

namespace outlook::test {
namespace {

// One application object for the whole test program, on the offscreen platform.
class QtEnvironment : public ::testing::Environment {
public:
    // The last argument 0 keeps any platform already chosen in the environment.
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        // Tests close explorer and item windows; without this, the last close would quit the
        // application.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override { app_.reset(); }

private:
    // QApplication keeps references to argc and argv, so they are members that live as long as
    // app_.
    int argc_ = 1;
    char name_[16] = "outlook-gui";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// Registering during static initialisation makes gtest run SetUp before the first test and
// TearDown after the last one.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);  // gtest owns it

// Runs act on the visible modal widget, or else retries from a zero-delay timer so the waiting
// exec loop turns between tries. After act, one more timer checks the dialog: if act left it open,
// the test fails and the dialog is rejected so exec returns. The QPointer becomes null if the
// dialog is deleted, so that check never touches a freed widget.
void Poll(std::function<void(QWidget*)> act, int attempts) {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog && dialog->isVisible()) {
        QPointer<QWidget> guard(dialog);
        act(dialog);
        QTimer::singleShot(0, [guard] {
            if (auto* left = qobject_cast<QDialog*>(guard.data()); left && left->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                left->reject();
            }
        });
        return;
    }
    // attempts counts down to 0; WhenModal starts it at 200 tries.
    if (attempts == 0) {
        ADD_FAILURE() << "no modal dialog appeared";
        return;
    }
    QTimer::singleShot(0, [act = std::move(act), attempts] { Poll(act, attempts - 1); });
}

}  // namespace

void GuiTest::SetUp() {
    // Lets the test write the local-machine registry; TearDown puts back the default mode.
    win::SetLocalMachineReadOnly(false);
    // The host points the desktop root at the test's folder while it lives: the registration of
    // the test extension goes into that desktop's registry.
    Host setup(root_.path());
    ASSERT_TRUE(setup.OpenProfile("Test").ok());
    ASSERT_TRUE(setup.AddStore("Personal Folders").ok());
    ASSERT_TRUE(
        setup
            .CreateItem(
                "Personal Folders/Contacts", "contact",
                {{"subject", "Ann Smith"}, {"name", "Ann Smith"}, {"email", "ann@example.com"}})
            .ok());
    ASSERT_TRUE(setup
                    .CreateItem("Personal Folders/Calendar", "appointment",
                                {{"subject", "Team meeting"},
                                 {"start", "2026-12-14 09:00"},
                                 {"end", "2026-12-14 10:00"},
                                 {"sensitivity", "private"}})
                    .ok());
    // The value holds version 4.0, the built test extension, entry 1, and the extension's context
    // and interface maps.
    auto key = win::RegKey::Create(win::HKEY_LOCAL_MACHINE, kExtensionsKey, win::KEY_ALL_ACCESS);
    ASSERT_TRUE(key.ok());
    ASSERT_EQ(key.value().SetString("Test Extension", "4.0;" + TestExtensionPath() + ";1;" +
                                                          kContextMap + ";" + kInterfaceMap),
              win::ERROR_SUCCESS);
    // Each test starts with an empty extension journal.
    ResetTestExtensionJournal();
}

void GuiTest::StartHost(bool loadExtensions) {
    host_ = std::make_unique<Host>(root_.path());
    gui_ = std::make_unique<gui::GuiHost>(*host_);
    // The scripted boxes replace the provider only after GuiHost is built, and the old provider is
    // kept for StopHost.
    previousBoxes_ = win::SetMessageBoxProvider(boxes_);
    // Without extensions, the profile is opened directly and the explorer is shown and filled by
    // hand.
    if (loadExtensions) {
        auto status = gui_->Start("Test");
        ASSERT_TRUE(status.ok()) << status.error;
    } else {
        ASSERT_TRUE(host_->OpenProfile("Test").ok());
        Explorer().show();
        Explorer().Refresh();
    }
    Settle();
}

void GuiTest::StopHost() {
    // Returns at once when no GUI runs, so after a test has stopped the host, TearDown has nothing
    // left to do here.
    if (!gui_) return;
    win::SetMessageBoxProvider(previousBoxes_);
    // The GUI goes before the host it was built over.
    gui_.reset();
    host_.reset();
    Settle();
}

void GuiTest::TearDown() {
    StopHost();
    win::SetLocalMachineReadOnly(std::nullopt);
}

void GuiTest::Settle() {
    // Three rounds, since Qt events can post desktop messages, and handling those can queue more
    // Qt events.
    for (int round = 0; round < 3; ++round) {
        QApplication::processEvents();
        win::ProcessPendingMessages();
    }
}

void GuiTest::SaveScreenshot(QWidget* widget, const std::string& name) {
    // The folder two levels above the outlook-host binary's own folder.
    const auto folder =
        fl::test::BuiltBinary("outlook-host").parent_path().parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    widget->grab().save(QString::fromStdString((folder / (name + ".png")).string()), "PNG");
}

void GuiTest::WhenModal(std::function<void(QWidget*)> act) {
    // The timer fires only once an event loop runs. That loop is the dialog's exec when the test
    // calls WhenModal right before exec.
    QTimer::singleShot(0, [act = std::move(act)] { Poll(act, 200); });
}

}  // namespace outlook::test
