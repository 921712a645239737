// The setup wizard on the offscreen platform: when it is offered, its pages and checks, what
// Finish leaves in the profile, and a newcomer's first start against gwserver.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <fstream>

#include "fernlink/imap/uObjectsSilentProgress.h"
#include "fernlink/store/uPSTStoresMapped.h"
#include "fernlink/store/uPSTStoresOutlookBar.h"
#include "fernlink/store/uPSTStoresOutlookBarDispatch.h"
#include "fernlink/store/uUtilsHex.h"
#include "fernlink/sync/uSyncHierarchyAddressBook.h"
#include "fernlink/sync/uSyncStore.h"
#include "fernlink/ui/fAbout.h"
#include "fernlink/ui/fWizard.h"
#include "fernlink/ui/fWizardRun.h"
#include "fernlink/ui/uUpDown.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "tests/fernlink/ui/qt_test_support.h"
#include "tests/fernlink/ui/setup_fixture.h"

namespace fernlink {
namespace {

using com::S_OK;
using test::SaveScreenshot;
using test::WhenModal;

// Fixture that runs the wizard the way the viewer context does, with helpers that fill the server
// page and give the folder where new PST files are made.
class SetupWizard : public test::SetupFixture {
protected:
    // Runs the wizard as the viewer context does, with `drive` acting on it once it shows.
    std::string Run(std::function<void(TdlgWizard&)> drive, bool force = false) {
        // WhenModal is queued before RunSetupWizard, because that call blocks in the wizard's exec
        // and only that loop runs the poll. A failed ASSERT here only leaves the lambda; the check
        // queued by WhenModal then rejects the wizard.
        WhenModal([drive = std::move(drive)](QWidget* dialog) {
            auto* wizard = dynamic_cast<TdlgWizard*>(dialog);
            ASSERT_NE(wizard, nullptr);
            drive(*wizard);
        });
        // Seeded with "stale" so a test can tell whether RunSetupWizard wrote the output at all.
        std::string entryId = "stale";
        RunSetupWizard(explorerWindow_, host_->Session().get(), force, entryId);
        return entryId;
    }

    // The port goes through udPort, so the same limits as typing into the page apply.
    static void FillServerPage(TdlgWizard& wizard, const std::string& host, int port,
                               const std::string& login, const std::string& password,
                               bool remember) {
        wizard.edtAddress->setText(QString::fromStdString(host));
        wizard.udPort->SetPosition(port);
        wizard.edtMailbox->setText(QString::fromStdString(login));
        wizard.edtPassword->setText(QString::fromStdString(password));
        wizard.chkRememberPassword->setChecked(remember);
    }

    // New stores are created here as Mailbox.pst; the failure test blocks this path with a file.
    std::filesystem::path MailboxesFolder() const {
        return dir_ / "desktop" / "local" / "Corvane GroupWare" / "Mailboxes";
    }
};

// The three blocks share one profile and one registry, so each starts from what the one before
// left, e.g. SkipWizard is still "1" when the forced run begins.
TEST_F(SetupWizard, IsOfferedOnlyWhileNoMailboxIsSetUp) {
    {
        SCOPED_TRACE("SkipWizard 1: nothing shows, nothing changes");
        SetSkipWizard("1");
        test::NoDialogGuard guard;
        std::string id = "stale";
        RunSetupWizard(explorerWindow_, host_->Session().get(), false, id);
        // Even with nothing shown, the "stale" output is cleared to empty.
        EXPECT_EQ(id, "");
        EXPECT_EQ(SkipWizard(), "1");
    }
    {
        SCOPED_TRACE("forced, it shows all the same; Cancel asks nothing");
        bool shown = false;
        // The comma operator sets `shown` and then clicks Cancel. The empty result, the unchanged
        // "1" and the absence of any box show that a forced Cancel asks nothing.
        EXPECT_EQ(Run([&](TdlgWizard& w) { shown = true, w.btnCancel->click(); }, true), "");
        EXPECT_TRUE(shown);
        EXPECT_EQ(SkipWizard(), "1");
        EXPECT_TRUE(Boxes().empty());
    }
    {
        SCOPED_TRACE("a mapped store exists: nothing shows, SkipWizard becomes 1");
        // With the value removed, only the mapped store can keep the wizard away, and the call
        // then writes "1".
        SetSkipWizard(nullptr);
        const std::string id = AddStore("Shared");
        ASSERT_EQ(SetStoreMapped(host_->Session().get(), id, true, "mail"), S_OK);
        test::NoDialogGuard guard;
        std::string out;
        RunSetupWizard(explorerWindow_, host_->Session().get(), false, out);
        EXPECT_EQ(SkipWizard(), "1");
    }
}

// Yes to running the wizard next time stores "0" and No stores "1"; Escape leads to the same
// question as Cancel.
TEST_F(SetupWizard, CancelAsksWhetherToOfferItNextTime) {
    struct Case {
        const char* name;
        bool escape;  // the Escape key instead of the Cancel button
        int answer;
        const char* skipAfter;
    };
    for (const Case& c :
         {Case{"Cancel, Yes", false, win::IDYES, "0"}, Case{"Escape, No", true, win::IDNO, "1"}}) {
        SCOPED_TRACE(c.name);
        boxes_->Clear();
        // The answer is queued before Run, since the box appears while the wizard's exec is
        // running.
        boxes_->QueueAnswer(c.answer);
        Run([&](TdlgWizard& w) {
            w.btnNext->click();  // a page further, then away
            if (c.escape) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&w, &key);
            } else {
                w.btnCancel->click();
            }
        });
        EXPECT_EQ(SkipWizard(), c.skipAfter);
        ASSERT_EQ(Boxes().size(), 1u);
        const auto boxes = Boxes();
        const win::MessageBoxRequest& box = boxes[0].request;
        // The box has no owner, unlike the boxes raised from the wizard's pages.
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.caption, "Corvane GroupWare Wizard");
        EXPECT_EQ(box.text, "Would you like to run the wizard next time you start Outlook?");
        EXPECT_EQ(box.type, win::MB_YESNO | win::MB_ICONQUESTION);
    }
}

// The wizard is shown modelessly and driven directly, so each click takes effect at once and no
// WhenModal is needed. Session is set because the PST page lists the profile's stores.
TEST_F(SetupWizard, PagesTheirTextsAndChecks) {
    TdlgWizard wizard(explorer_.get());
    wizard.Session = host_->Session();
    wizard.ShowWizardPage(0);
    wizard.show();

    // Welcome.
    EXPECT_EQ(wizard.size(), QSize(667, 355));
    EXPECT_EQ(wizard.windowTitle(), "Corvane GroupWare Wizard");
    EXPECT_EQ(wizard.PageControl->currentWidget(), wizard.tabWelcome);
    EXPECT_EQ(wizard.txtWelcomeThankYou->text(), "Thank you for using Corvane GroupWare.");
    EXPECT_EQ(wizard.txtVersion->text(), "Version 1.0.7");
    EXPECT_EQ(wizard.btnNext->text(), "Next >");
    EXPECT_EQ(wizard.btnPrevious->text(), "< Previous");
    EXPECT_FALSE(wizard.btnPrevious->isEnabled());
    EXPECT_TRUE(wizard.btnNext->isDefault());
    SaveScreenshot(&wizard, "wizard-1-welcome");
    QString opened;
    QWidget* openedBy = nullptr;
    // Replaces the link opener with a recorder; resetting it to empty afterwards keeps later code
    // from calling into these locals.
    TAboutDlg::SetOpenUrl([&](const QString& address, QWidget* owner) {
        opened = address;
        openedBy = owner;
    });
    wizard.lblURLClick();
    TAboutDlg::SetOpenUrl({});
    EXPECT_EQ(opened, "www.tarnwell.example");
    EXPECT_EQ(openedBy, &wizard);

    // Server account: the test button and Next need a host name and a login.
    wizard.btnNext->click();
    // An ASSERT, because every check that follows assumes this page.
    ASSERT_EQ(wizard.PageControl->currentWidget(), wizard.tabIMAP);
    EXPECT_TRUE(wizard.btnPrevious->isEnabled());
    EXPECT_EQ(wizard.udPort->Position(), 143);
    EXPECT_TRUE(wizard.chkRememberPassword->isChecked());
    EXPECT_EQ(wizard.edtPassword->echoMode(), QLineEdit::Password);
    struct Fields {
        const char* host;
        const char* login;
        bool complete;
    };
    // For each incomplete pair the Test button stays disabled, and Next stays on the page and
    // raises exactly one error box; Clear makes the count apply to each row.
    for (const Fields& f :
         {Fields{"", "", false}, Fields{"mail.example.com", "", false}, Fields{"", "ann", false}}) {
        SCOPED_TRACE(std::string(f.host) + "/" + f.login);
        boxes_->Clear();
        wizard.edtAddress->setText(f.host);
        wizard.edtMailbox->setText(f.login);
        EXPECT_FALSE(wizard.btnPingServer->isEnabled());
        wizard.btnNext->click();
        EXPECT_EQ(wizard.PageControl->currentWidget(), wizard.tabIMAP);
        ASSERT_EQ(Boxes().size(), 1u);
        const auto boxes = Boxes();
        const win::MessageBoxRequest& box = boxes[0].request;
        EXPECT_EQ(box.caption, "Corvane GroupWare");
        EXPECT_EQ(box.text,
                  "You must specify an Corvane server name and login name before you can "
                  "proceed.");
        EXPECT_EQ(box.type, win::MB_OK | win::MB_ICONERROR);
        EXPECT_NE(box.owner, nullptr);
    }

    // The port stays between 1 and 65535, typed or stepped, without wrapping.
    struct Port {
        const char* typed;
        int step;
        int expected;
    };
    // Traced rows: "99999" gives 65535, "0" gives 1, Up at 65535 stays at 65535 rather than
    // wrapping, Down at 1 stays at 1, empty text reads as 1, and "993" with Up gives 994.
    for (const Port& p : {Port{"99999", 0, 65535}, Port{"0", 0, 1}, Port{"65535", +1, 65535},
                          Port{"1", -1, 1}, Port{"", 0, 1}, Port{"993", +1, 994}}) {
        SCOPED_TRACE(std::string(p.typed) + " " + std::to_string(p.step));
        wizard.edtPort->setText(p.typed);
        if (p.step != 0) {
            QKeyEvent key(QEvent::KeyPress, p.step > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(wizard.edtPort, &key);
        }
        EXPECT_EQ(wizard.udPort->Position(), p.expected);
    }
    // The last row left 994, so one step down gives 993.
    wizard.udPort->DownButton()->click();
    EXPECT_EQ(wizard.udPort->Position(), 993);

    boxes_->Clear();
    wizard.edtAddress->setText("mail.example.com");
    wizard.edtMailbox->setText("ann");
    wizard.edtPassword->setText("secret");
    // A host name and a login are enough to enable the Test button; the password is not needed.
    EXPECT_TRUE(wizard.btnPingServer->isEnabled());
    SaveScreenshot(&wizard, "wizard-2-server");

    // PST file: without unmapped stores a new one is proposed and the list stays out of use.
    wizard.btnNext->click();
    // The profile has no stores yet, so a new PST is proposed.
    ASSERT_EQ(wizard.PageControl->currentWidget(), wizard.tabPST);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(wizard.rbAddNewPst->isChecked());
    EXPECT_FALSE(wizard.lstPSTs->isEnabled());
    EXPECT_EQ(wizard.lstPSTs->count(), 0);
    SaveScreenshot(&wizard, "wizard-3-pst-new");

    // Previous goes back without checks; Next comes again.
    wizard.btnPrevious->click();
    EXPECT_EQ(wizard.PageControl->currentWidget(), wizard.tabIMAP);
    // The second Next passes the PST page because a new PST is selected.
    wizard.btnNext->click();
    wizard.btnNext->click();
    ASSERT_EQ(wizard.PageControl->currentWidget(), wizard.tabFinished);
    EXPECT_EQ(wizard.btnNext->text(), "Finish");
    EXPECT_EQ(wizard.txtLumoraConnectorFinished->text(),
              "Corvane GroupWare is now configured and ready to use.");
    SaveScreenshot(&wizard, "wizard-4-finished");
    wizard.btnNext->click();  // Finish closes the wizard
    // Shown modelessly, the wizard is hidden by Finish rather than returning from exec.
    EXPECT_FALSE(wizard.isVisible());
}

// Of three stores, the mapped one is left out and the other two appear in the order they were
// added, with "use existing" preselected.
TEST_F(SetupWizard, StorePageOffersTheUnmappedStores) {
    AddStore("Old mail");
    AddStore("Projects");
    const std::string mapped = AddStore("Mapped already");
    ASSERT_EQ(SetStoreMapped(host_->Session().get(), mapped, true, ""), S_OK);

    TdlgWizard wizard(explorer_.get());
    wizard.Session = host_->Session();
    wizard.ShowWizardPage(2);
    wizard.show();
    EXPECT_TRUE(wizard.rbUseExistingPST->isChecked());
    EXPECT_TRUE(wizard.lstPSTs->isEnabled());
    std::vector<std::string> listed;
    for (int i = 0; i < wizard.lstPSTs->count(); ++i)
        listed.push_back(wizard.lstPSTs->item(i)->text().toStdString());
    EXPECT_EQ(listed, (std::vector<std::string>{"Old mail", "Projects"}));

    // Next without a chosen store says so and stays.
    wizard.btnNext->click();
    EXPECT_EQ(wizard.PageControl->currentWidget(), wizard.tabPST);
    // The count is 1 without a Clear because this test has raised no box before this point.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].request.text,
              "You must specify a PST file to be used for storing shared Outlook items before "
              "you can proceed.");
    // Row 1 is "Projects", which Next accepts further down.
    wizard.lstPSTs->setCurrentRow(1);
    SaveScreenshot(&wizard, "wizard-3-pst-existing");

    // The radio buttons switch the list on and off.
    wizard.rbAddNewPst->click();
    EXPECT_FALSE(wizard.lstPSTs->isEnabled());
    wizard.rbUseExistingPST->click();
    EXPECT_TRUE(wizard.lstPSTs->isEnabled());
    // Switching the radio buttons kept the row 1 selection, so Next now moves on.
    wizard.btnNext->click();
    EXPECT_EQ(wizard.PageControl->currentWidget(), wizard.tabFinished);
}

// Two runs on one profile: the first creates a new store and remembers the password, the second
// reuses "Shared items" and does not remember it.
TEST_F(SetupWizard, FinishMapsTheStoreToTheAccount) {
    const std::string existing = AddStore("Shared items");
    {
        // The stale account shows that Finish overwrites every field, so UseSSL reads false and
        // Password reads "" in the second row.
        TStoreAccount stale;
        stale.UseSSL = true;  // written as false
        stale.Password = "old";
        WriteAccount(existing, stale);
    }
    struct Case {
        const char* name;
        bool newStore;
        bool remember;
        const char* storedPassword;
    };
    const Case cases[] = {
        {"new store, password remembered", true, true, "pa55"},
        {"existing store, password not remembered", false, false, ""},
    };
    std::string previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts as a newcomer.
        if (!previous.empty()) {
            ASSERT_EQ(SetStoreMapped(host_->Session().get(), previous, false, ""), S_OK);
        }
        // Removes the "1" that the previous Finish wrote.
        SetSkipWizard(nullptr);
        boxes_->Clear();
        const std::string id = Run([&](TdlgWizard& w) {
            w.btnNext->click();
            // 1143 differs from the default 143, so the stored Port proves the value came from the
            // page.
            FillServerPage(w, "mail.example.com", 1143, "ann", "pa55", c.remember);
            w.btnNext->click();
            if (c.newStore) {
                w.rbAddNewPst->click();
            } else {
                // Row 0 is expected to be "Shared items", which was added before the store that
                // the first row created.
                w.lstPSTs->setCurrentRow(0);
            }
            w.btnNext->click();
            w.btnNext->click();  // Finish
        });
        ASSERT_FALSE(id.empty());
        previous = id;
        if (c.newStore) {
            EXPECT_NE(id, existing);
            std::vector<std::string> names = StoreNames();
            // A new store is named "<host> - <login>".
            EXPECT_NE(std::find(names.begin(), names.end(), "mail.example.com - ann"), names.end());
            EXPECT_TRUE(std::filesystem::exists(MailboxesFolder() / "Mailbox.pst"));
        } else {
            EXPECT_EQ(id, existing);
        }
        const TStoreAccount account = ReadAccount(id);
        EXPECT_TRUE(account.Mapped);
        EXPECT_EQ(account.Host, "mail.example.com");
        EXPECT_EQ(account.Login, "ann");
        // "pa55" is stored only when remember is checked; otherwise the field is empty.
        EXPECT_EQ(account.Password, c.storedPassword);
        EXPECT_EQ(account.RememberPassword, c.remember);
        EXPECT_FALSE(account.UseSSL);
        EXPECT_EQ(account.Port, 1143);
        EXPECT_EQ(SkipWizard(), "1");
        EXPECT_TRUE(Boxes().empty());
    }
}

// Finish fails because a file occupies the Mailboxes folder's path. The error box is owned by the
// explorer window, and SkipWizard stays unset, so the next unforced run shows the wizard again.
TEST_F(SetupWizard, FailedSetUpIsReportedAndTheWizardComesAgain) {
    // The folder for new PST files cannot be made: a file holds its name.
    std::filesystem::create_directories(MailboxesFolder().parent_path());
    // The temporary ofstream creates the blocking file and closes it at the end of the statement.
    std::ofstream(MailboxesFolder()) << "in the way";
    const std::string id = Run([](TdlgWizard& w) {
        w.btnNext->click();
        FillServerPage(w, "mail.example.com", 143, "ann", "pa55", true);
        w.btnNext->click();
        w.btnNext->click();
        w.btnNext->click();
    });
    // A failed set-up leaves the output empty, not "stale".
    EXPECT_EQ(id, "");
    EXPECT_EQ(SkipWizard(), "<missing>");
    ASSERT_EQ(Boxes().size(), 1u);
    const auto boxes = Boxes();
    const win::MessageBoxRequest& box = boxes[0].request;
    EXPECT_EQ(box.owner, explorerWindow_);
    EXPECT_EQ(box.caption, "Corvane GroupWare Wizard");
    EXPECT_EQ(box.text, "Corvane GroupWare could not be set up: the PST file " +
                            (MailboxesFolder() / "Mailbox.pst").string() +
                            " could not be created.\r\n\r\nThe wizard will be offered again "
                            "the next time you start Outlook.");
    EXPECT_EQ(box.type, win::MB_OK | win::MB_ICONERROR);

    // Next start: offered again, and with the way clear it sets the mailbox up.
    std::filesystem::remove(MailboxesFolder());
    boxes_->Clear();
    // SkipWizard is still missing, so this unforced run shows the wizard again.
    const std::string again = Run([](TdlgWizard& w) {
        w.btnNext->click();
        FillServerPage(w, "mail.example.com", 143, "ann", "pa55", true);
        w.btnNext->click();
        w.btnNext->click();
        w.btnNext->click();
    });
    EXPECT_FALSE(again.empty());
    EXPECT_EQ(SkipWizard(), "1");
    EXPECT_TRUE(Boxes().empty());
}

// A newcomer's first start, as the viewer context runs it: the wizard tests the account against
// gwserver, creates the mailbox store with its Outlook bar shortcut, and the store synchronises.
TEST_F(SetupWizard, NewcomerSetsUpAMailboxThatSynchronises) {
    // Started without TLS, so the default plain connection succeeds without any certificate
    // set-up.
    StartServer();
    // A contacts folder on the server, so the synchronisation below has something to bring in.
    server_->AddMailbox("alice", "Contacts", "IPF.Contact");
    const auto app = host_->App();
    com::Ptr<com::IDispatch> dispatch(app.get());
    // The wizard reaches the application and the Outlook bar through these sources; they are reset
    // at the end of the test.
    SetApplicationSource([dispatch] { return dispatch; });
    SetOutlookBarSource(OutlookBarFromApplication(dispatch));

    const std::string id = Run([&](TdlgWizard& w) {
        SaveScreenshot(&w, "wizard-newcomer-welcome");
        w.btnNext->click();
        FillServerPage(w, "127.0.0.1", server_->Port(), "alice", "secret", true);
        // Test runs before Next, and the Success box it raises is the only one expected, so Next
        // and Finish must raise none.
        w.btnPingServer->click();
        w.btnNext->click();
        w.btnNext->click();
        w.btnNext->click();
    });
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].request.caption, "Success");
    EXPECT_EQ(Boxes()[0].request.text, "Successfully connected to the server.");
    EXPECT_EQ(Boxes()[0].request.type, win::MB_OK | win::MB_ICONINFORMATION);
    ASSERT_FALSE(id.empty());

    // The Outlook bar points at the new store's folders.
    auto shortcuts = OpenOutlookBarShortcuts();
    ASSERT_NE(shortcuts, nullptr);
    mapi::PropValue subtree;
    // Shortcut targets are hex strings, so the store's IPM subtree entry identifier is compared
    // after BinToHex.
    ASSERT_EQ(mapi::HrGetOneProp(OpenStore(id).get(), mapi::PR_IPM_SUBTREE_ENTRYID, subtree), S_OK);
    const mapi::Binary& subtreeId = *subtree.As<mapi::Binary>();
    const std::vector<std::string> targets = shortcuts->TargetEntryIDs();
    EXPECT_NE(std::find(targets.begin(), targets.end(),
                        BinToHex(std::string(subtreeId.begin(), subtreeId.end()))),
              targets.end());

    // The first synchronisation brings the server's folders into the store.
    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIFolder> top;
    // The store is opened by its display name "<host> - <login>".
    ASSERT_TRUE(host_->OpenFolder("127.0.0.1 - alice", store, top).ok());
    TSilentProgress progress;
    std::int32_t status = CONNECT_NONE;
    std::vector<std::string> errors;
    // `status` goes in as CONNECT_NONE and comes back with the outcome of the connection attempt.
    SyncStore(store.get(), top.get(), &progress, status, errors);
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    std::vector<outlook::FolderInfo> folders;
    ASSERT_TRUE(host_->ListFolders("127.0.0.1 - alice", folders).ok());
    bool contacts = false;
    // Only a folder with the server mailbox's path and container class IPF.Contact counts.
    for (const auto& folder : folders)
        contacts |=
            folder.path == "127.0.0.1 - alice/Contacts" && folder.containerClass == "IPF.Contact";
    EXPECT_TRUE(contacts);

    SetOutlookBarSource(nullptr);
    SetApplicationSource({});
}

// A password the user did not want remembered is not in the store: every synchronisation asks for
// it, and without an answer none connects.
TEST_F(SetupWizard, APasswordNotRememberedIsAskedForAtEverySynchronisation) {
    StartServer();
    const std::string id = Run([&](TdlgWizard& w) {
        w.btnNext->click();
        FillServerPage(w, "127.0.0.1", server_->Port(), "alice", "secret", false);
        w.btnNext->click();
        w.btnNext->click();
        w.btnNext->click();
    });
    ASSERT_FALSE(id.empty());
    // The store keeps an empty password when remember was unchecked.
    EXPECT_EQ(ReadAccount(id).Password, "");

    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIFolder> top;
    ASSERT_TRUE(host_->OpenFolder("127.0.0.1 - alice", store, top).ok());
    struct Case {
        const char* name;
        std::optional<std::string> answer;  // nullopt: the prompt is cancelled
        std::int32_t status;
    };
    // The rows run in order against one store. The third shows that the answer given in the second
    // is not kept: a cancelled prompt again leaves CONNECT_NONE, and no error is reported either
    // way.
    const Case cases[] = {
        {"prompt cancelled", std::nullopt, CONNECT_NONE},
        {"prompt answered", "secret", CONNECT_TRIED},
        {"prompt cancelled the next time", std::nullopt, CONNECT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSilentProgress progress;
        // nullopt makes the password prompt count as cancelled.
        progress.SetPasswordAnswer(c.answer);
        std::int32_t status = CONNECT_NONE;
        std::vector<std::string> errors;
        SyncStore(store.get(), top.get(), &progress, status, errors);
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    }
}

}  // namespace
}  // namespace fernlink
