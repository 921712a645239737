#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fernlink/store/uUtilsStoreAccount.h"
#include "platform/outlook/host/host.h"
#include "platform/win/message_box.h"
#include "tests/gwserver/gwserver_process.h"
#include "tests/support/temp_dir.h"

namespace fernlink::test {

// A host with the profile "Outlook" in a desktop root of the test's own, an explorer window with a
// handle (the owner the viewer context hands the wizard), the IMAP library bound, and message boxes
// answered from a script. A gwserver on 127.0.0.1 when a test asks for one.
class SetupFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void StartServer(bool tls = false);

    // "SkipWizard" as stored ("<missing>" when it is not); SetSkipWizard(nullptr) removes it.
    static std::string SkipWizard();
    static void SetSkipWizard(const char* value);

    // Adds a personal-folders store with the default layout; its entry identifier.
    std::string AddStore(const std::string& name);
    // Adds a store of the other provider kind; its entry identifier.
    std::string AddOtherStore(const std::string& name);
    com::Ptr<mapi::IMsgStore> OpenStore(const std::string& entryId);
    TStoreAccount ReadAccount(const std::string& entryId);
    void WriteAccount(const std::string& entryId, const TStoreAccount& account);
    // The display names of the profile's stores.
    std::vector<std::string> StoreNames();

    std::vector<win::ScriptedMessageBoxes::Shown> Boxes() const { return boxes_->Boxes(); }

    fl::test::TempDir dir_;
    std::unique_ptr<outlook::Host> host_;
    std::unique_ptr<gw::test::GwServerProcess> server_;
    std::shared_ptr<win::ScriptedMessageBoxes> boxes_;
    std::shared_ptr<win::MessageBoxProvider> previousBoxes_;
    std::unique_ptr<QWidget> explorer_;
    win::HWND explorerWindow_ = nullptr;
};

// Fails the test when a modal dialog shows while it lives, and closes that dialog.
class NoDialogGuard {
public:
    NoDialogGuard();
    ~NoDialogGuard();
    NoDialogGuard(const NoDialogGuard&) = delete;
    NoDialogGuard& operator=(const NoDialogGuard&) = delete;

private:
    std::unique_ptr<QObject> timer_;
};

}  // namespace fernlink::test
