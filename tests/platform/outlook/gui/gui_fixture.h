#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/outlook/gui/explorer_main_window.h"
#include "platform/outlook/gui/gui_host.h"
#include "platform/outlook/host/host.h"
#include "platform/win/message_box.h"
#include "tests/support/temp_dir.h"

namespace outlook::test {

// A GUI host on the offscreen platform over a desktop of its own, with the test extension
// registered, profile "Test" and the store "Personal Folders" (with a contact and an appointment).
// Message boxes are scripted (recorded) after the GUI host installed its own.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts (or starts again, after StopHost) the host and its GUI on the same desktop.
    void StartHost(bool loadExtensions = true);
    void StopHost();

    gui::ExplorerMainWindow& Explorer() { return gui_->Explorer(); }
    // Lets queued events and posted messages run.
    static void Settle();
    // Saves a picture of `widget` as <build>/screenshots/<name>.png for people to review.
    static void SaveScreenshot(QWidget* widget, const std::string& name);
    // Runs `act` on the modal dialog once it is on the screen (from within its exec).
    static void WhenModal(std::function<void(QWidget*)> act);

    fl::test::TempDir root_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<gui::GuiHost> gui_;
    std::shared_ptr<win::ScriptedMessageBoxes> boxes_ =
        std::make_shared<win::ScriptedMessageBoxes>();
    std::shared_ptr<win::MessageBoxProvider> previousBoxes_;
};

}  // namespace outlook::test
