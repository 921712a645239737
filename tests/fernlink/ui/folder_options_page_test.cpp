// The folder options page against a gwserver on 127.0.0.1, on the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <map>
#include <memory>

#include "fernlink/imap/uIMAPLibrary.h"
#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/imap/uIMAPSession.h"
#include "fernlink/scheduler/fSyncManager.h"
#include "fernlink/scheduler/uSyncManager.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/sync/uSyncHiddenMessage.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "fernlink/sync/uSyncWhen.h"
#include "fernlink/ui/fAddNewUser.h"
#include "fernlink/ui/fFolderOptions.h"
#include "fernlink/ui/fPlaceholder.h"
#include "fernlink/ui/uConfigPages.h"
#include "platform/mapi/filetime.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/outlook/host/host.h"
#include "platform/win/message_box.h"
#include "tests/fernlink/scheduler/scheduler_support.h"
#include "tests/fernlink/ui/qt_test_support.h"
#include "tests/gwserver/gwserver_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace fernlink::test {
namespace {

using Names = std::vector<std::string>;
using Acl = std::map<std::string, std::string>;  // identifier -> rights letters

class FolderOptionsPageTest : public ::testing::Test {
protected:
    // The server gets both users and alice's Contacts mailbox before Start. The host, store and
    // folder must exist before WriteAccount and SetServerName, which write through store_ and
    // folder_. The IMAP library is loaded before any page can connect, and the tray and message
    // box providers are swapped last, with the previous ones kept for TearDown.
    void SetUp() override {
        server_.AddUser("alice", "secret", "Alice Example", "example.com");
        server_.AddUser("bob", "hunter2", "Bob Builder", "example.com");
        server_.AddMailbox("alice", "Contacts", "IPF.Contact");
        server_.Start();
        host_ = std::make_unique<outlook::Host>(dir_ / "desktop");
        ASSERT_TRUE(host_->OpenProfile("Outlook").ok());
        ASSERT_TRUE(host_->AddStore("Box A").ok());
        ASSERT_TRUE(host_->OpenFolder("Box A/Contacts", store_, folder_).ok());
        WriteAccount("alice", "secret");
        SetServerName("Contacts");
        // InitializeIMAP is given the directory of the built IMAP library, not the file itself.
        InitializeIMAP(fl::test::BuiltLibrary(kIMAPLibraryFileName).parent_path());
        previousTray_ = win::SetNotifyIconProvider(tray_);
        previousBoxes_ = win::SetMessageBoxProvider(boxes_);
    }

    // Runs in roughly the reverse order of SetUp. The page holds folder_ and store_, and the
    // manager holds the host's session, so both are destroyed before those pointers are cleared
    // and before FinalizeIMAP. The gwserver log is printed only when the test has failed.
    void TearDown() override {
        page_.reset();
        manager_.reset();
        win::SetMessageBoxProvider(previousBoxes_);
        win::SetNotifyIconProvider(previousTray_);
        FinalizeIMAP();
        folder_ = nullptr;
        store_ = nullptr;
        host_.reset();
        if (HasFailure()) std::cerr << "gwserver log:\n" << server_.Log();
    }

    // Writes a mapped account pointing at the local server's port into the store's root folder.
    // The page reads its connection from there. An empty password, as
    // APasswordNotRememberedIsAskedFor writes, leads the page to ask for one.
    void WriteAccount(const std::string& login, const std::string& password) {
        com::Ptr<mapi::IMAPIFolder> root;
        ASSERT_EQ(OpenRootFolder(store_.get(), mapi::MAPI_BEST_ACCESS, root), com::S_OK);
        TStoreAccount account;
        account.Mapped = true;
        account.Host = "127.0.0.1";
        account.Login = login;
        account.Password = password;
        account.RememberPassword = true;
        account.Port = server_.Port();
        ASSERT_EQ(WriteStoreAccount(root.get(), account), com::S_OK);
    }

    // The mailbox name the folder maps to on the server. It is "Contacts" for alice's own folder
    // and "user/alice/Contacts" when the account is bob's.
    void SetServerName(const std::string& name) {
        ASSERT_EQ(mapi::HrSetOneProp(folder_.get(), mapi::String8Prop(PR_SYNC_SERVER_NAME, name)),
                  com::S_OK);
    }

    // The server's list for alice's Contacts, read through a connection of its own.
    Acl ServerAcl() {
        // Always logs in as alice, the owner, so the rights of every identifier can be read
        // whichever account the page itself uses.
        TIMAPMailbox connection("127.0.0.1", server_.Port(), "alice", "secret", false, "");
        EXPECT_TRUE(connection.Connect(false));
        std::vector<TFolderUser> users;
        EXPECT_TRUE(connection.GetACL("Contacts", users));
        Acl acl;
        // Each entry's rights become letters through FormatRights, so tests compare plain strings
        // such as "lrswi".
        for (const TFolderUser& user : users)
            acl[user.UserName] = FormatRights(user.Rights);
        return acl;
    }
    // Sets the rights of one identifier on Contacts through a separate owner connection, for
    // example ("bob", "lr"). Tests call it before ShowPage so the page loads the grant.
    void GrantOnServer(const std::string& user, const std::string& letters) {
        TIMAPMailbox connection("127.0.0.1", server_.Port(), "alice", "secret", false, "");
        ASSERT_TRUE(connection.Connect(false));
        ASSERT_TRUE(connection.SetACL("Contacts", user, ParseRights(letters)));
    }

    // The recording engine is switched off real sync before the manager is built around it.
    void MakeManager() {
        engine_.SetRealSync(false);
        manager_ = std::make_unique<TSyncManager>(host_->Session(), engine_.Engine(),
                                                  TSyncManagerOptions{false, false});
    }

    // The factory lambda counts how many store pages the folder page asks for. Because make_unique
    // runs before the assignment, the new page exists before the previous one in page_ is
    // destroyed. show=false leaves the page hidden, either for ShowPageInDialog or to test Apply
    // on a page never shown.
    TFolderOptionsPage& ShowPage(bool show = true) {
        TFolderOptionsTarget target{folder_, store_, manager_.get(),
                                    [this](mapi::IMsgStore*) -> std::unique_ptr<TPropPage> {
                                        ++storePagesMade_;
                                        return std::make_unique<TPropPage>();
                                    }};
        page_ = std::make_unique<TFolderOptionsPage>(std::move(target));
        if (show) page_->show();
        return *page_;
    }

    // Returns the item texts in row order, so positions such as back() can be checked.
    static Names Listed(const QListWidget* list) {
        Names names;
        for (int row = 0; row < list->count(); ++row)
            names.push_back(list->item(row)->text().toStdString());
        return names;
    }

    // Reads the six boxes in the fixed order l, r, i, d, c, a, whatever order they were ticked in.
    // For example, an entry with read and visible ticked gives "lr". The letters s, w and p have
    // no box and never appear here.
    static std::string Boxes(const TFolderOptionsPage& page) {
        std::string letters;
        const std::pair<QCheckBox*, char> boxes[] = {
            {page.chkFolderVisible, 'l'},    {page.chkReadItems, 'r'},
            {page.chkAddItems, 'i'},         {page.chkDeleteItems, 'd'},
            {page.chkCreateSubfolders, 'c'}, {page.chkAdminister, 'a'}};
        for (const auto& [box, letter] : boxes)
            if (box->isChecked()) letters += letter;
        return letters;
    }

    // Asserts exactly one exact match. A failing ASSERT here only leaves this helper, not the
    // calling test.
    static void Select(TFolderOptionsPage& page, const std::string& user) {
        const auto found = page.lstUsers->findItems(QString::fromStdString(user), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << user;
        page.lstUsers->setCurrentItem(found.front());
    }

    // Returns -1 when there is no options message, when PR_SYNC_WHEN is missing, or when it is not
    // an int32. This keeps "nothing stored" apart from a stored 0.
    std::int32_t StoredSyncWhen() {
        auto message = GetFolderOptionsMessage(folder_.get(), nullptr);
        mapi::PropValue value;
        if (!message || mapi::HrGetOneProp(message.get(), PR_SYNC_WHEN, value) != com::S_OK ||
            !value.As<std::int32_t>())
            return -1;
        return *value.As<std::int32_t>();
    }

    fl::test::TempDir dir_;
    gw::test::GwServerProcess server_;
    std::unique_ptr<outlook::Host> host_;
    com::Ptr<mapi::IMsgStore> store_;
    com::Ptr<mapi::IMAPIFolder> folder_;
    std::shared_ptr<TRecordedTray> tray_ = std::make_shared<TRecordedTray>();
    // Records each message box request instead of showing it, so tests can check the text,
    // caption, type and owner.
    std::shared_ptr<win::ScriptedMessageBoxes> boxes_ =
        std::make_shared<win::ScriptedMessageBoxes>();
    std::shared_ptr<win::NotifyIconProvider> previousTray_;
    std::shared_ptr<win::MessageBoxProvider> previousBoxes_;
    TRecordingEngine engine_;
    std::unique_ptr<TSyncManager> manager_;
    std::unique_ptr<TFolderOptionsPage> page_;
    // Incremented by the store-page factory; WithoutFolderOrAccountControlsGiveWay expects 1 after
    // btnMailbox.
    int storePagesMade_ = 0;
};

TEST_F(FolderOptionsPageTest, AnyoneGetsAddItemsAsLrswiOnTheServer) {
    // Open and leave are stored before the page is built, so the page starts with those two boxes
    // ticked. The last-sync time makes lblLastSync non-empty.
    ASSERT_TRUE(SetFolderSyncFlags(folder_.get(), SYNC_ON_OPEN | SYNC_ON_LEAVE));
    ASSERT_EQ(mapi::HrSetOneProp(folder_.get(),
                                 mapi::TimeProp(PR_SYNC_LAST_SYNC_TIME, mapi::FileTimeNow())),
              com::S_OK);
    GrantOnServer("bob", "lr");
    TFolderOptionsPage& page = ShowPage();

    EXPECT_EQ(page.windowTitle(), "Corvane GroupWare Folder Options");
    EXPECT_EQ(page.lblManualSync->text(), "Synchronize manually with the \"Synchronize\" button");
    EXPECT_TRUE(page.chkWhenOpening->isChecked());
    EXPECT_TRUE(page.chkWhenLeaving->isChecked());
    EXPECT_FALSE(page.chkWhenOutlookStartsStops->isChecked());
    EXPECT_FALSE(page.chkTimedSync->isChecked());
    EXPECT_EQ(page.udMinutes->value(), 60);
    EXPECT_FALSE(page.edtMinutes->isEnabled());
    EXPECT_FALSE(page.lblLastSync->text().isEmpty());
    EXPECT_FALSE(page.Modified);

    // The owner administers the folder: the list is loaded and the last entry selected.
    EXPECT_TRUE(page.HasConnection());
    // alice owns the mailbox, so she holds every right.
    EXPECT_EQ(FormatRights(page.MyRights), "lrswipcda");
    // The page selects the last row after loading, which is bob, so the boxes show his "lr".
    ASSERT_EQ(Listed(page.lstUsers).back(), "bob");
    EXPECT_EQ(page.lstUsers->currentRow(), page.lstUsers->count() - 1);
    EXPECT_EQ(Boxes(page), "lr");
    EXPECT_TRUE(page.btnAdd->isEnabled());
    EXPECT_TRUE(page.chkAddItems->isEnabled());
    SaveScreenshot(&page, "folder_options_page");

    // The entry for all users is listed as such; choosing it adds the identifier "anyone".
    WhenModal([](QWidget* widget) {
        auto* dialog = dynamic_cast<TAddNewUserDlg*>(widget);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Add New User");
        EXPECT_EQ(dialog->Label1->text(), "Add this user to the folder permissions list:");
        const int anyone = dialog->cbUser->findText(QStringLiteral("anyone (All users)"));
        ASSERT_GE(anyone, 0);
        EXPECT_GE(dialog->cbUser->findText(QStringLiteral("bob (Bob Builder)")), 0);
        dialog->cbUser->setCurrentIndex(anyone);
        SaveScreenshot(dialog, "add_user_dialog");
        dialog->OKBtn->click();
    });
    page.btnAdd->click();
    ASSERT_EQ(Listed(page.lstUsers).back(), "anyone");
    EXPECT_EQ(page.lstUsers->currentRow(), page.lstUsers->count() - 1);
    // A new entry starts with no rights and marks the page modified.
    EXPECT_EQ(Boxes(page), "");
    EXPECT_TRUE(page.Modified);

    // Ticking Add items brings visibility and reading along; Apply adds keep-seen and write.
    page.chkAddItems->click();
    // Ticking Add items also ticks Folder visible and Read items, giving "lri".
    EXPECT_EQ(Boxes(page), "lri");
    // Apply sends only changed entries. "anyone" gets l, r and i plus s and w, so the server holds
    // "lrswi", while bob's entry is untouched.
    page.Apply();
    const Acl acl = ServerAcl();
    EXPECT_EQ(acl.at("anyone"), "lrswi");
    EXPECT_EQ(acl.at("bob"), "lr") << "an entry left alone is not sent";

    // Adding someone already listed selects the entry instead.
    WhenModal([](QWidget* widget) {
        auto* dialog = dynamic_cast<TAddNewUserDlg*>(widget);
        ASSERT_NE(dialog, nullptr);
        // Typing "bob" instead of choosing a list item still matches the existing entry, so the
        // list keeps one bob and selects it.
        dialog->cbUser->setEditText(QStringLiteral("bob"));
        dialog->OKBtn->click();
    });
    page.btnAdd->click();
    EXPECT_EQ(page.lstUsers->currentItem()->text(), "bob");
    EXPECT_EQ(page.lstUsers->findItems(QStringLiteral("bob"), Qt::MatchExactly).size(), 1);
}

TEST_F(FolderOptionsPageTest, ClearingFolderVisibleKeepsCreateAndAdminister) {
    // Nine letters on the server show as only "lridca" in the boxes, since s, w and p have no box.
    GrantOnServer("bob", "lrswipcda");
    TFolderOptionsPage& page = ShowPage();
    Select(page, "bob");
    ASSERT_EQ(Boxes(page), "lridca");
    // Unticking Folder visible also clears read, add and delete, leaving create and administer
    // ("ca").
    page.chkFolderVisible->click();
    EXPECT_EQ(Boxes(page), "ca");
    // The server then holds the hidden s, w and p plus c and a: "swpca".
    page.Apply();
    // s, w and p, which no box shows, stay as they were.
    EXPECT_EQ(ServerAcl().at("bob"), "swpca");
}

TEST_F(FolderOptionsPageTest, ARemovalTakesEffectEvenWhenTheSheetIsCancelled) {
    GrantOnServer("bob", "lr");
    // Kept hidden because ShowPageInDialog shows it inside the placeholder dialog. The handler
    // acts while that dialog runs modally.
    TFolderOptionsPage& page = ShowPage(false);
    TPlaceholderDlg dialog(nullptr);
    WhenModal([&](QWidget*) {
        Select(page, "bob");
        // A change made alongside is not applied by Cancel.
        Select(page, "alice");
        page.chkCreateSubfolders->click();
        Select(page, "bob");
        // Removal reaches the server at once. The create-subfolders click on alice waits for
        // Apply, which Cancel skips, so alice keeps "lrswipcda".
        page.btnRemove->click();
        EXPECT_TRUE(page.lstUsers->findItems(QStringLiteral("bob"), Qt::MatchExactly).isEmpty());
        EXPECT_TRUE(page.Modified);
        dialog.CancelBtn->click();
    });
    EXPECT_EQ(ShowPageInDialog(dialog, page), mrCancel);
    const Acl acl = ServerAcl();
    EXPECT_EQ(acl.count("bob"), 0u);
    EXPECT_EQ(acl.at("alice"), "lrswipcda");
}

TEST_F(FolderOptionsPageTest, WithoutTheAdministerRightThePermissionsStayShut) {
    // Bob sees Alice's folder; the server tells the list only to administrators.
    GrantOnServer("bob", "lr");
    // bob logs in and addresses alice's folder by its shared path. He connects, but with only "lr"
    // the list stays empty and the permission controls disabled.
    WriteAccount("bob", "hunter2");
    SetServerName("user/alice/Contacts");
    TFolderOptionsPage& page = ShowPage();
    EXPECT_TRUE(page.HasConnection());
    EXPECT_EQ(page.lstUsers->count(), 0);
    EXPECT_FALSE(page.btnAdd->isEnabled());
    EXPECT_FALSE(page.btnRemove->isEnabled());
    EXPECT_FALSE(page.chkReadItems->isEnabled());
    // The sync settings stay editable.
    EXPECT_TRUE(page.chkWhenOpening->isEnabled());
    EXPECT_TRUE(page.btnSync->isEnabled());
}

TEST_F(FolderOptionsPageTest, SyncWhenBoxesAreStoredAndTimedSyncGoesToTheManager) {
    MakeManager();
    // Each row pairs the three box states with the PR_SYNC_WHEN value expected after Apply.
    struct Case {
        bool opening, leaving, startup;
        std::int32_t stored;
    };
    // Each row differs from the one stored before it, so at least one click always happens and
    // Modified is expected true. The first row relies on the page not starting with all three
    // boxes clear.
    const Case cases[] = {
        {false, false, false, 1},  // manual only
        {true, false, false, 0},   // the default, when opening alone
        {false, true, false, 4},  {true, false, true, 3}, {true, true, true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored));
        TFolderOptionsPage& page = ShowPage();
        const std::pair<QCheckBox*, bool> wanted[] = {{page.chkWhenOpening, c.opening},
                                                      {page.chkWhenLeaving, c.leaving},
                                                      {page.chkWhenOutlookStartsStops, c.startup}};
        for (const auto& [box, ticked] : wanted)
            if (box->isChecked() != ticked) box->click();
        EXPECT_TRUE(page.Modified);
        page.Apply();
        EXPECT_EQ(StoredSyncWhen(), c.stored);
    }

    // Timed synchronisation: the box and the minutes do not mark the page; Apply tells the
    // manager, and the next page shows the entry.
    TFolderOptionsPage& page = ShowPage();
    page.chkTimedSync->click();
    EXPECT_TRUE(page.edtMinutes->isEnabled());
    page.udMinutes->setValue(15);
    EXPECT_FALSE(page.Modified);
    page.Apply();
    const auto entry = manager_->FindTimedSync(store_.get(), folder_.get());
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->Minutes, 15);
    TFolderOptionsPage& again = ShowPage();
    EXPECT_TRUE(again.chkTimedSync->isChecked());
    EXPECT_EQ(again.udMinutes->value(), 15);
    again.chkTimedSync->click();
    again.Apply();
    EXPECT_FALSE(manager_->FindTimedSync(store_.get(), folder_.get()).has_value());
}

// Compares with whatever was stored before, even -1, so the check only shows that Apply on a page
// never shown writes nothing.
TEST_F(FolderOptionsPageTest, APageNeverShownKeepsTheFolderSchedule) {
    ASSERT_TRUE(SetFolderSyncFlags(folder_.get(), SYNC_ON_OPEN | SYNC_ON_LEAVE));
    const std::int32_t stored = StoredSyncWhen();
    TFolderOptionsPage& page = ShowPage(false);
    page.Apply();
    EXPECT_EQ(StoredSyncWhen(), stored);
}

TEST_F(FolderOptionsPageTest, SynchronizeNowQueuesTheFolderOnce) {
    TGate gate;
    // The gate holds the engine before it syncs Contacts, so the folder stays queued across both
    // clicks.
    engine_.HoldBefore("Contacts", gate);
    MakeManager();
    TFolderOptionsPage& page = ShowPage();
    page.btnSync->click();
    EXPECT_TRUE(manager_->IsFolderQueued(store_.get(), folder_.get()));
    EXPECT_TRUE(boxes_->Boxes().empty());

    // The second click finds the folder queued. Instead of queueing again, it shows an information
    // box owned by the manager window, which is then visible.
    page.btnSync->click();
    ASSERT_EQ(boxes_->Boxes().size(), 1u);
    const win::MessageBoxRequest box = boxes_->Boxes()[0].request;
    EXPECT_EQ(box.text, "This folder is already being synchronized");
    EXPECT_EQ(box.caption, "Corvane GroupWare");
    EXPECT_EQ(box.type, win::MB_OK | win::MB_ICONINFORMATION);
    EXPECT_EQ(box.owner, manager_->GetWindowHandle());
    EXPECT_TRUE(manager_->Window().isVisible());

    // Opening the gate lets the queue drain. The engine finishing "Contacts" exactly once shows
    // the folder was queued only once.
    gate.Open();
    ASSERT_TRUE(RunUntil([&] { return manager_->Queue().empty(); }));
    EXPECT_EQ(engine_.Finished(), Names{"Contacts"});
}

TEST_F(FolderOptionsPageTest, WithoutFolderOrAccountControlsGiveWay) {
    // No folder: nothing on the page can be used.
    page_ =
        std::make_unique<TFolderOptionsPage>(TFolderOptionsTarget{nullptr, store_, nullptr, {}});
    page_->show();
    for (QWidget* control :
         std::initializer_list<QWidget*>{page_->chkWhenOpening, page_->chkTimedSync, page_->btnSync,
                                         page_->btnMailbox, page_->lstUsers, page_->btnAdd})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(page_->isEnabled());

    // A store without an account: no connection, but the sync settings and the store's own page
    // are there.
    {
        com::Ptr<mapi::IMAPIFolder> root;
        ASSERT_EQ(OpenRootFolder(store_.get(), mapi::MAPI_BEST_ACCESS, root), com::S_OK);
        // A default TStoreAccount carries no host or login, so the page gets no connection.
        ASSERT_EQ(WriteStoreAccount(root.get(), TStoreAccount{}), com::S_OK);
    }
    // The factory function is used here instead of the constructor. dynamic_cast on a reference
    // throws if the page is of another type.
    std::unique_ptr<TPropPage> made = CreateFolderOptionsPage(
        {folder_, store_, nullptr, [this](mapi::IMsgStore*) -> std::unique_ptr<TPropPage> {
             ++storePagesMade_;
             return std::make_unique<TPropPage>();
         }});
    made->show();
    auto& page = dynamic_cast<TFolderOptionsPage&>(*made);
    EXPECT_FALSE(page.HasConnection());
    EXPECT_FALSE(page.gbPermissions->isEnabled());
    EXPECT_TRUE(page.chkWhenOpening->isEnabled());
    WhenModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "PropPage");
        dialog->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    });
    // btnMailbox opens the factory's store page in a modal titled "PropPage". The counter shows
    // the factory ran once.
    page.btnMailbox->click();
    EXPECT_EQ(storePagesMade_, 1);
}

TEST_F(FolderOptionsPageTest, APasswordNotRememberedIsAskedFor) {
    GrantOnServer("bob", "lr");
    struct Case {
        const char* answer;  // nullptr: Cancel
        bool connected;
    };
    // Cancel, a wrong password and the right one. Only the last connects, enables the permissions
    // group and fills the list.
    for (const Case& c : {Case{nullptr, false}, Case{"wrong", false}, Case{"secret", true}}) {
        SCOPED_TRACE(c.answer ? c.answer : "Cancel");
        // The password is cleared before each page so every iteration is prompted again.
        WriteAccount("alice", "");
        WhenModal([&](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Password required");
            EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("Prompt"))->text(),
                      "Enter the password for alice");
            if (!c.answer) {
                dialog->findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
                return;
            }
            dialog->findChild<QLineEdit*>(QStringLiteral("Edit"))->setText(c.answer);
            dialog->findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
        });
        TFolderOptionsPage& page = ShowPage();
        EXPECT_EQ(page.HasConnection(), c.connected);
        EXPECT_EQ(page.gbPermissions->isEnabled(), c.connected);
        EXPECT_EQ(page.lstUsers->count() > 0, c.connected);
        // No error is shown on the page.
        EXPECT_TRUE(boxes_->Boxes().empty());
    }
}

}  // namespace
}  // namespace fernlink::test
