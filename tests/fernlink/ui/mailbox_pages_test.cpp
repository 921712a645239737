// The mailbox management page and its dialogs, on the offscreen platform over a profile of the
// MAPI stand-in.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <fstream>
#include <memory>

#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/ui/fAbout.h"
#include "fernlink/ui/fDeleteMailbox.h"
#include "fernlink/ui/fNewMailboxPST.h"
#include "fernlink/ui/fToolsOptions.h"
#include "fernlink/ui/uConfigPages.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/outlook/host/host.h"
#include "platform/win/message_box.h"
#include "tests/fernlink/ui/qt_test_support.h"
#include "tests/support/temp_dir.h"

namespace fernlink::test {
namespace {

using Names = std::vector<std::string>;

// A page standing in for the store options page: remembers which store it was made for.
class TStubStorePage : public TPropPage {
public:
    // Only sets a size. The store the page was made for is recorded by the factory in ShowPage,
    // not by this class.
    TStubStorePage() { resize(300, 200); }
};

// Opens a profile with no stores and scripts message boxes. Each test adds the stores it needs.
class MailboxPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = std::make_unique<outlook::Host>(dir_ / "desktop");
        ASSERT_TRUE(host_->OpenProfile("Outlook").ok());
        previousBoxes_ = win::SetMessageBoxProvider(boxes_);
    }
    void TearDown() override {
        page_.reset();
        win::SetMessageBoxProvider(previousBoxes_);
        host_.reset();
    }

    // A store of the profile, mapped or not.
    void AddStore(const std::string& name, bool mapped) {
        ASSERT_TRUE(host_->AddStore(name).ok());
        com::Ptr<mapi::IMsgStore> store;
        com::Ptr<mapi::IMAPIFolder> folder;
        ASSERT_TRUE(host_->OpenFolder(name, store, folder).ok());
        com::Ptr<mapi::IMAPIFolder> root;
        ASSERT_EQ(OpenRootFolder(store.get(), mapi::MAPI_BEST_ACCESS, root), com::S_OK);
        TStoreAccount account;
        account.Mapped = mapped;
        ASSERT_EQ(WriteStoreAccount(root.get(), account), com::S_OK);
    }

    // Each time the page opens a store's options, the factory records that store's display name in
    // optionsOpenedFor_ and returns a stub page.
    TToolsOptionsPage& ShowPage() {
        page_ = std::make_unique<TToolsOptionsPage>(
            host_->Session(), [this](mapi::IMsgStore* store) -> std::unique_ptr<TPropPage> {
                mapi::PropValue name;
                if (mapi::HrGetOneProp(store, mapi::PR_DISPLAY_NAME, name) == com::S_OK &&
                    name.As<std::string>())
                    optionsOpenedFor_.push_back(*name.As<std::string>());
                return std::make_unique<TStubStorePage>();
            });
        page_->show();
        return *page_;
    }

    static Names Listed(const QListWidget* list) {
        Names names;
        for (int row = 0; row < list->count(); ++row)
            names.push_back(list->item(row)->text().toStdString());
        return names;
    }

    // The names of the mapped (or unmapped) stores of the profile.
    Names Stores(unsigned kinds) {
        TPSTStoreList stores;
        EXPECT_EQ(ListPSTStores(host_->Session().get(), stores, kinds), com::S_OK);
        Names names;
        for (const TPSTStore& store : stores)
            names.push_back(store.DisplayName);
        return names;
    }

    // Closes the store options page that an added mailbox opens.
    static void CloseStoreOptionsWhenShown() {
        // Meant to be called from inside the add-dialog handler, so it catches the modal opened
        // after OK. It clicks only if a CancelBtn child exists.
        WhenModal([](QWidget* dialog) {
            if (auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("CancelBtn")))
                cancel->click();
        });
    }

    // Deletes the selected mailbox, choosing unmapping or removal in the dialog.
    void Delete(bool remove) {
        // The dialog always starts on Unmap. remove switches it to removing the store from the
        // profile before OK.
        WhenModal([remove](QWidget* widget) {
            auto* dialog = dynamic_cast<TDeleteMailboxDlg*>(widget);
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->rbUnmap->isChecked());
            if (remove) dialog->rbRemove->setChecked(true);
            dialog->OKBtn->click();
        });
        page_->btnDelete->click();
    }

    static bool Selected(const TToolsOptionsPage& page) {
        return !page.lstMailboxes->selectedItems().isEmpty();
    }

    fl::test::TempDir dir_;
    std::unique_ptr<outlook::Host> host_;
    std::shared_ptr<win::ScriptedMessageBoxes> boxes_ =
        std::make_shared<win::ScriptedMessageBoxes>();
    std::shared_ptr<win::MessageBoxProvider> previousBoxes_;
    std::unique_ptr<TToolsOptionsPage> page_;
    Names optionsOpenedFor_;
};

TEST_F(MailboxPagesTest, AnEmptyProfileOffersOnlyAddAndAbout) {
    // An unmapped store is not listed, so nothing is selected and only Add and About are enabled.
    AddStore("Plain folders", false);
    TToolsOptionsPage& page = ShowPage();
    EXPECT_EQ(page.windowTitle(), "Corvane GroupWare Options");
    EXPECT_EQ(page.size(), QSize(409, 264));
    EXPECT_EQ(page.txtMailboxesInstalled->text(),
              "The following Corvane GroupWare mailboxes are installed:");
    EXPECT_EQ(page.lstMailboxes->count(), 0);
    EXPECT_FALSE(page.btnOptions->isEnabled());
    EXPECT_FALSE(page.btnDelete->isEnabled());
    EXPECT_TRUE(page.btnAdd->isEnabled());
    EXPECT_TRUE(page.btnAbout->isEnabled());
    EXPECT_TRUE(page.edtPstFile->text().isEmpty());

    // About opens the about box owned by the page.
    WhenModal([&](QWidget* widget) {
        auto* about = dynamic_cast<TAboutDlg*>(widget);
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->ParentWnd(), &page);
        about->OKBtn->click();
    });
    page.btnAbout->click();

    // Without a session nothing is listed and nothing can be added.
    TToolsOptionsPage lone(nullptr, {});
    lone.show();
    EXPECT_EQ(lone.lstMailboxes->count(), 0);
    EXPECT_FALSE(lone.btnAdd->isEnabled());
    EXPECT_TRUE(lone.btnAbout->isEnabled());
}

TEST_F(MailboxPagesTest, AddingANewStoreMapsItAndOpensItsOptions) {
    AddStore("Team", true);
    TToolsOptionsPage& page = ShowPage();
    ASSERT_EQ(Listed(page.lstMailboxes), Names{"Team"});
    // The only entry is selected on show, and its PST path fills edtPstFile.
    EXPECT_TRUE(Selected(page));
    EXPECT_TRUE(page.edtPstFile->text().endsWith("Team.pst"))
        << page.edtPstFile->text().toStdString();
    SaveScreenshot(&page, "tools_options_page");

    std::string proposed;
    WhenModal([&](QWidget* widget) {
        auto* dialog = dynamic_cast<TNewMailboxPSTDlg*>(widget);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Add new GroupWare Mailbox");
        EXPECT_EQ(dialog->size(), QSize(326, 406));
        EXPECT_TRUE(dialog->rbNewPST->isChecked());
        EXPECT_EQ(dialog->edtDisplayName->text(), "GroupWare Mailbox");
        proposed = dialog->edtPSTFile->text().toStdString();
        EXPECT_TRUE(dialog->edtPSTFile->text().endsWith("Mailboxes/Mailbox.pst")) << proposed;
        // The plain store can be taken, the mapped one cannot.
        EXPECT_EQ(Listed(dialog->lstPSTFiles), Names{});
        EXPECT_FALSE(dialog->lstPSTFiles->isEnabled());
        SaveScreenshot(dialog, "new_mailbox_dialog");

        // OK needs both a path and a name.
        struct Case {
            const char* path;
            const char* name;
            bool ok;
        };
        // OK follows the two edits: an empty path or an empty name disables it.
        for (const Case& c :
             {Case{"", "Box", false}, Case{"/x.pst", "", false}, Case{"/x.pst", "Box", true}}) {
            SCOPED_TRACE(std::string(c.path) + "|" + c.name);
            dialog->edtPSTFile->setText(QString::fromUtf8(c.path));
            dialog->edtDisplayName->setText(QString::fromUtf8(c.name));
            EXPECT_EQ(dialog->OKBtn->isEnabled(), c.ok);
        }
        dialog->edtPSTFile->setText(QString::fromStdString(proposed));
        dialog->edtDisplayName->setText(QStringLiteral("Projects"));
        CloseStoreOptionsWhenShown();
        dialog->OKBtn->click();
    });
    page.btnAdd->click();

    // The new store is appended after Team and selected. Its file is created at the proposed path,
    // it is mapped, its options open once and no error is shown.
    EXPECT_EQ(Listed(page.lstMailboxes), (Names{"Team", "Projects"}));
    EXPECT_EQ(page.lstMailboxes->currentRow(), 1);
    EXPECT_EQ(page.edtPstFile->text().toStdString(), proposed);
    EXPECT_TRUE(std::filesystem::exists(proposed));
    EXPECT_EQ(Stores(PST_KIND_MAPPED), (Names{"Team", "Projects"}));
    EXPECT_EQ(optionsOpenedFor_, Names{"Projects"});
    EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(MailboxPagesTest, AddingAnExistingStoreTakesItOutOfTheUnmappedList) {
    AddStore("Archive", false);
    AddStore("Old box", false);
    TToolsOptionsPage& page = ShowPage();
    ASSERT_EQ(page.lstMailboxes->count(), 0);

    WhenModal([&](QWidget* widget) {
        auto* dialog = dynamic_cast<TNewMailboxPSTDlg*>(widget);
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(Listed(dialog->lstPSTFiles), (Names{"Archive", "Old box"}));
        // Choosing an existing store disables the new-store edits, while the list and both radio
        // buttons stay usable.
        dialog->rbExistingPST->click();
        // The other side's controls give way, the radio buttons stay usable.
        EXPECT_FALSE(dialog->edtPSTFile->isEnabled());
        EXPECT_FALSE(dialog->edtDisplayName->isEnabled());
        EXPECT_TRUE(dialog->lstPSTFiles->isEnabled());
        EXPECT_TRUE(dialog->rbNewPST->isEnabled());
        EXPECT_FALSE(dialog->OKBtn->isEnabled()) << "no store is chosen yet";
        // Row 1 is "Old box". Choosing a row enables OK, and that store is mapped and opened for
        // options.
        dialog->lstPSTFiles->setCurrentRow(1);
        EXPECT_TRUE(dialog->OKBtn->isEnabled());
        CloseStoreOptionsWhenShown();
        dialog->OKBtn->click();
    });
    page.btnAdd->click();
    EXPECT_EQ(Listed(page.lstMailboxes), Names{"Old box"});
    EXPECT_EQ(Stores(PST_KIND_MAPPED), Names{"Old box"});
    EXPECT_EQ(optionsOpenedFor_, Names{"Old box"});

    // The next add dialog no longer offers it; Cancel changes nothing.
    WhenModal([&](QWidget* widget) {
        auto* dialog = dynamic_cast<TNewMailboxPSTDlg*>(widget);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Listed(dialog->lstPSTFiles), Names{"Archive"});
        dialog->CancelBtn->click();
    });
    page.btnAdd->click();
    EXPECT_EQ(Listed(page.lstMailboxes), Names{"Old box"});
}

TEST_F(MailboxPagesTest, AStoreThatCannotBeCreatedIsReported) {
    TToolsOptionsPage& page = ShowPage();
    const std::filesystem::path blocked = dir_ / "not-a-folder";
    { std::ofstream(blocked) << "a file where a folder should be"; }
    WhenModal([&](QWidget* widget) {
        auto* dialog = dynamic_cast<TNewMailboxPSTDlg*>(widget);
        ASSERT_NE(dialog, nullptr);
        dialog->edtPSTFile->setText(QString::fromStdString((blocked / "Box.pst").string()));
        dialog->OKBtn->click();
    });
    page.btnAdd->click();
    // The failure yields one error box. Nothing is listed and the factory is never called.
    ASSERT_EQ(boxes_->Boxes().size(), 1u);
    EXPECT_EQ(boxes_->Boxes()[0].request.text, "Could not add new mailbox:");
    EXPECT_EQ(boxes_->Boxes()[0].request.caption, "Error");
    EXPECT_EQ(boxes_->Boxes()[0].request.type, win::MB_OK | win::MB_ICONERROR);
    EXPECT_EQ(page.lstMailboxes->count(), 0);
    EXPECT_TRUE(optionsOpenedFor_.empty());
}

TEST_F(MailboxPagesTest, DeletingUnmapsOrRemovesTheServiceAndKeepsTheFile) {
    AddStore("One", true);
    AddStore("Two", true);
    AddStore("Three", true);
    std::filesystem::path threeFile;
    // Three's file path is kept to check that removal from the profile leaves the file on disk.
    ASSERT_TRUE(host_->StoreFile("Three", threeFile).ok());
    TToolsOptionsPage& page = ShowPage();
    ASSERT_EQ(Listed(page.lstMailboxes), (Names{"One", "Two", "Three"}));

    // Cancel keeps the mailbox.
    WhenModal([](QWidget* widget) {
        auto* dialog = dynamic_cast<TDeleteMailboxDlg*>(widget);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Delete Mailbox");
        EXPECT_EQ(dialog->rbUnmap->text(), "Unmap GroupWare from the PST file");
        EXPECT_EQ(dialog->rbRemove->text(), "Remove PST file from the current profile");
        SaveScreenshot(dialog, "delete_mailbox_dialog");
        dialog->CancelBtn->click();
    });
    page.btnDelete->click();
    EXPECT_EQ(page.lstMailboxes->count(), 3);

    // Removing the last entry from the profile selects the new last one; the file stays.
    page.lstMailboxes->setCurrentRow(2);
    Delete(true);
    EXPECT_EQ(Listed(page.lstMailboxes), (Names{"One", "Two"}));
    EXPECT_EQ(page.lstMailboxes->currentRow(), 1);
    EXPECT_TRUE(page.edtPstFile->text().endsWith("Two.pst"));
    std::vector<outlook::StoreInfo> stores;
    ASSERT_TRUE(host_->ListStores(stores).ok());
    for (const auto& store : stores)
        EXPECT_NE(store.name, "Three");
    EXPECT_TRUE(std::filesystem::exists(threeFile));

    // Unmapping the first selects the entry now at its place; the store stays in the profile.
    page.lstMailboxes->setCurrentRow(0);
    Delete(false);
    EXPECT_EQ(Listed(page.lstMailboxes), Names{"Two"});
    EXPECT_EQ(page.lstMailboxes->currentRow(), 0);
    EXPECT_EQ(Stores(PST_KIND_UNMAPPED), Names{"One"});

    // Deleting the only entry leaves nothing selected and nothing to act on.
    Delete(false);
    EXPECT_EQ(page.lstMailboxes->count(), 0);
    EXPECT_FALSE(Selected(page));
    EXPECT_FALSE(page.btnOptions->isEnabled());
    EXPECT_FALSE(page.btnDelete->isEnabled());
    EXPECT_TRUE(page.edtPstFile->text().isEmpty());
    EXPECT_EQ(Stores(PST_KIND_MAPPED), Names{});
}

TEST_F(MailboxPagesTest, TheFactoryMakesThePageOfTheSession) {
    AddStore("Team", true);
    // An empty store-page function is passed, so Options has no page to open and no modal widget
    // appears.
    std::unique_ptr<TPropPage> page = CreateToolsOptionsPage(host_->Session(), {});
    page->show();
    auto* tools = dynamic_cast<TToolsOptionsPage*>(page.get());
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(Listed(tools->lstMailboxes), Names{"Team"});
    // Without a store page to open, Options does nothing.
    tools->btnOptions->click();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace fernlink::test
