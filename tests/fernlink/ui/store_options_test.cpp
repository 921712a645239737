// The store options page: which stores it edits, how it shows the account, what Apply writes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "fernlink/ui/fStoreOptions.h"
#include "fernlink/ui/uUpDown.h"
#include "tests/fernlink/ui/qt_test_support.h"
#include "tests/fernlink/ui/setup_fixture.h"

namespace fernlink {
namespace {

using test::SaveScreenshot;

class StoreOptions : public test::SetupFixture {
protected:
    std::unique_ptr<TStoreOptionsPage> Page(const std::string& entryId) {
        auto page = std::make_unique<TStoreOptionsPage>();
        if (!entryId.empty()) page->Store = OpenStore(entryId);
        page->Session = host_->Session();
        page->show();
        return page;
    }

    // Enabled as set on the control itself, and the background an edit shows.
    static bool On(QWidget* w) { return !w->testAttribute(Qt::WA_Disabled); }
    static bool Greyed(QLineEdit* edit) {
        return edit->palette().color(QPalette::Base) ==
               QApplication::palette(edit).color(QPalette::Button);
    }

    static std::vector<QWidget*> AccountControls(TStoreOptionsPage& p) {
        return {p.edtAddress,          p.edtPort,      p.udPort,
                p.edtMailbox,          p.edtPassword,  p.txtHostname,
                p.chkRememberPassword, p.btnPingServer};
    }
};

TEST_F(StoreOptions, OnlyAPersonalFoldersStoreCanBeEdited) {
    struct Case {
        const char* name;
        std::string entryId;
        bool mapEnabled;
    };
    const Case cases[] = {
        {"a store of another provider", AddOtherStore("Mail server"), false},
        {"no store at all", "", false},
        {"an unmapped personal-folders store", AddStore("Personal"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = Page(c.entryId);
        EXPECT_EQ(page->windowTitle(), "Corvane GroupWare Mailbox Information");
        EXPECT_EQ(page->chbMap->text(), "Map this store to the following Corvane server:");
        EXPECT_EQ(On(page->chbMap), c.mapEnabled);
        EXPECT_FALSE(page->chbMap->isChecked());
        for (QWidget* control : AccountControls(*page)) {
            SCOPED_TRACE(control->objectName().toStdString());
            EXPECT_FALSE(On(control));
        }
        EXPECT_TRUE(Greyed(page->edtAddress));
        EXPECT_EQ(page->udPort->Position(), 143);
        EXPECT_TRUE(page->chkRememberPassword->isChecked());
        EXPECT_FALSE(page->Modified);
        if (c.mapEnabled) SaveScreenshot(page.get(), "store-options-disabled");
    }
}

TEST_F(StoreOptions, CheckingMapEnablesTheAccountAndMarksThePageModified) {
    auto page = Page(AddStore("Personal"));
    page->chbMap->click();
    EXPECT_TRUE(page->chbMap->isChecked());
    for (QWidget* control : AccountControls(*page)) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_TRUE(On(control));
    }
    EXPECT_FALSE(Greyed(page->edtAddress));
    EXPECT_TRUE(page->Modified);
    page->chbMap->click();
    EXPECT_FALSE(On(page->edtAddress));
}

TEST_F(StoreOptions, ShowsTheStoredAccount) {
    const std::string id = AddStore("Shared");
    TStoreAccount account;
    account.Mapped = true;
    account.Host = "mail.example.com";
    account.Login = "ann";
    account.RememberPassword = false;  // so no password is kept
    account.Port = 40143;              // above the signed 16-bit range
    WriteAccount(id, account);

    auto page = Page(id);
    EXPECT_TRUE(page->chbMap->isChecked());
    EXPECT_TRUE(On(page->edtAddress));
    EXPECT_EQ(page->edtAddress->text(), "mail.example.com");
    EXPECT_EQ(page->edtMailbox->text(), "ann");
    EXPECT_EQ(page->edtPassword->text(), "");
    EXPECT_FALSE(page->chkRememberPassword->isChecked());
    EXPECT_EQ(page->udPort->Position(), 40143);
    EXPECT_FALSE(page->Modified);  // filling the controls is not an edit
    page->edtPassword->setText("typed");
    EXPECT_TRUE(page->Modified);
    SaveScreenshot(page.get(), "store-options-enabled");
}

TEST_F(StoreOptions, ApplyWritesAllSevenProperties) {
    struct Case {
        const char* name;
        bool map;
        bool remember;
        const char* storedPassword;
    };
    const Case cases[] = {
        {"mapped, password remembered", true, true, "n3w"},
        {"mapped, password not remembered", true, false, ""},
        {"unmapped again", false, true, "n3w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = AddStore(c.name);
        TStoreAccount before;
        before.Mapped = true;
        before.Host = "mail.example.com";
        before.Login = "ann";
        before.Password = "old";
        before.RememberPassword = true;
        before.UseSSL = true;  // the page writes it as false
        before.Port = 993;
        WriteAccount(id, before);

        auto page = Page(id);
        if (!c.map) page->chbMap->click();
        page->edtPassword->setText("n3w");
        page->chkRememberPassword->setChecked(c.remember);
        page->Apply();

        const TStoreAccount after = ReadAccount(id);
        EXPECT_EQ(after.Mapped, c.map);
        EXPECT_EQ(after.Host, "mail.example.com");
        EXPECT_EQ(after.Login, "ann");
        EXPECT_EQ(after.Password, c.storedPassword);
        EXPECT_EQ(after.RememberPassword, c.remember);
        EXPECT_FALSE(after.UseSSL);
        EXPECT_EQ(after.Port, 993);
    }
}

// A sheet applied without its page ever shown (a host that opens sheets without windows) must
// not write the page's empty controls over the account.
TEST_F(StoreOptions, APageNeverShownWritesNothing) {
    const std::string id = AddStore("Kept");
    TStoreAccount before;
    before.Mapped = true;
    before.Host = "mail.example.com";
    before.Login = "ann";
    before.Password = "old";
    before.RememberPassword = true;
    before.Port = 1143;
    WriteAccount(id, before);

    TStoreOptionsPage page;
    page.Store = OpenStore(id);
    page.Session = host_->Session();
    page.Apply();

    const TStoreAccount after = ReadAccount(id);
    EXPECT_TRUE(after.Mapped);
    EXPECT_EQ(after.Host, "mail.example.com");
    EXPECT_EQ(after.Login, "ann");
    EXPECT_EQ(after.Password, "old");
    EXPECT_EQ(after.Port, 1143);
}

TEST_F(StoreOptions, TheTargetStoreServesWhenNoStoreIsSet) {
    const std::string id = AddStore("Target");
    TStoreOptionsPage page;
    int asked = 0;
    page.OpenTargetStore = [&] {
        ++asked;
        return OpenStore(id);
    };
    page.show();
    EXPECT_TRUE(On(page.chbMap));
    page.chbMap->click();
    page.edtAddress->setText("mail.example.com");
    page.edtMailbox->setText("ann");
    page.Apply();
    EXPECT_TRUE(ReadAccount(id).Mapped);
    EXPECT_EQ(ReadAccount(id).Host, "mail.example.com");
    EXPECT_GE(asked, 2);  // read when shown, again when applied
}

}  // namespace
}  // namespace fernlink
