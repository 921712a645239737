/*
 * Creates one QApplication for the whole gtest program on the offscreen platform, through a global
 * environment registered while statics are initialised, and lets a test act on a modal dialog from
 * inside that dialog's own exec loop. WhenModal queues Poll with a zero-delay timer; Poll
 * re-queues itself until a visible modal widget exists or its attempts run out. It then runs the
 * callback and queues a check that rejects the dialog if it is still open. SaveScreenshot writes a
 * widget's grab as a PNG file.
 */
#include "tests/fernlink/ui/qt_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tests/support/test_paths.h"

namespace fernlink::test {

namespace {

// One application object for the whole test program, on the offscreen platform.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The last argument 0 keeps any QT_QPA_PLATFORM already set, and the variable must be in
        // place before QApplication is built, since the platform is chosen then.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    // Qt requires argc and argv to stay valid for the QApplication's whole life, so they are
    // members here rather than locals of SetUp.
    int argc_ = 1;
    char name_[16] = "fernlink-ui";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// Built during static initialisation, so gtest runs SetUp before any test.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);  // gtest owns it

void Poll(std::function<void(QWidget*)> act, int attempts) {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog && dialog->isVisible()) {
        QPointer<QWidget> guard(dialog);
        act(dialog);
        // A failed check inside `act` must not leave the test waiting on the dialog for ever.
        QTimer::singleShot(0, [guard] {
            // The QPointer reads as null if `act` already deleted the dialog; rejecting a dialog
            // that is still visible ends its exec, so the blocked call under test returns.
            if (auto* left = qobject_cast<QDialog*>(guard.data()); left && left->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                left->reject();
            }
        });
        return;
    }
    // WhenModal starts the count at 1000, so this bounds event-loop turns, not time.
    if (attempts == 0) {
        ADD_FAILURE() << "no modal dialog appeared";
        return;
    }
    QTimer::singleShot(0, [act = std::move(act), attempts] { Poll(act, attempts - 1); });
}

}  // namespace

void WhenModal(std::function<void(QWidget*)> act) {
    // The timer only fires once an event loop runs, which for a test that then blocks in a
    // dialog's exec is that dialog's loop.
    QTimer::singleShot(0, [act = std::move(act)] { Poll(act, 1000); });
}

void SaveScreenshot(QWidget* widget, const std::string& name) {
    const std::filesystem::path folder =
        fl::test::BuiltBinary("x").parent_path().parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name + ".png");
    // A failed save is only an EXPECT, reported with the path, so the test continues.
    EXPECT_TRUE(widget->grab().save(QString::fromStdString(file.string()))) << file;
}

}  // namespace fernlink::test
