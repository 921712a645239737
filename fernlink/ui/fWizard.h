#pragma once

#include <string>
#include <vector>

#include "fernlink/store/uPSTStores.h"
#include "fernlink/store/uStoreSetup.h"
#include "fernlink/ui/uParentedWnd.h"
#include "platform/com/ptr.h"
#include "platform/mapi/session/imapi_session.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace fernlink {

class TUpDown;

// The setup wizard: four pages (welcome, server account, PST file, finished) beside a column with
// the product's logo, name, version, legal notice and web address. Components keep their designer
// names. Finish closes it with mrOk; the caller then runs ApplyWizard.
class TdlgWizard : public TParentedForm {
public:
    explicit TdlgWizard(QWidget* parentWnd);

    // Set before the wizard is shown.
    com::Ptr<mapi::IMAPISession> Session;

    // Left column.
    QLabel* Image1;
    QLabel* txtProductName;
    QLabel* txtVersion;
    QLabel* txtCopyright;
    QLabel* Label6;
    QLabel* lblURL;
    QFrame* Bevel1;
    QFrame* Bevel2;
    QStackedWidget* PageControl;
    QPushButton* btnPrevious;
    QPushButton* btnNext;
    QPushButton* btnCancel;

    // Page 0.
    QWidget* tabWelcome;
    QLabel* txtWelcomeThankYou;
    QLabel* txtThisWizard;
    QLabel* txtTheWizardWillPrompt;
    QLabel* txtNumber1;
    QLabel* txtNumber2;
    QLabel* txtIfyoudonotknow;
    QLabel* txtWelcomeNext;

    // Page 1.
    QWidget* tabIMAP;
    QLabel* txtPleaseSpecify;
    QLabel* txtHostName;
    QLabel* txtPort;
    QLabel* txtLogin;
    QLabel* txtPassword;
    QLineEdit* edtAddress;
    QLineEdit* edtPort;
    TUpDown* udPort;
    QLineEdit* edtMailbox;
    QLineEdit* edtPassword;
    QCheckBox* chkRememberPassword;
    QPushButton* btnPingServer;

    // Page 2.
    QWidget* tabPST;
    QLabel* txtSpecifyThePSTFile;
    QRadioButton* rbAddNewPst;
    QRadioButton* rbUseExistingPST;
    QListWidget* lstPSTs;

    // Page 3.
    QWidget* tabFinished;
    QLabel* txtLumoraConnectorFinished;
    QLabel* txtClickFinish;
    QLabel* txtTip;
    QLabel* txtToolsMessage;

    static constexpr int LastPage = 3;

    // Shows page `index` with its texts and buttons; an index outside the pages changes texts only.
    void ShowWizardPage(int index);
    // The test button is usable exactly when host name and login hold text.
    void UpdateTestButton();
    // The store list is usable exactly when "Use an existing PST file" is chosen.
    void UpdatePSTList();
    // Carries out the choices: a new store, or the chosen one, mapped to the account. The store's
    // entry identifier in `storeEntryId` (empty when none was had); the result says what failed.
    TStoreSetupResult ApplyWizard(std::string& storeEntryId);

    // The stores the list offers, one per entry, in list order.
    const std::vector<TPSTStore>& ListedStores() const { return stores_; }

    // Event handlers.
    void btnNextClick();
    void btnPreviousClick();
    void btnPingServerClick();
    void tabIMAPShow();
    void tabPSTShow();
    void lblURLClick();

private:
    void FormCreate();
    void BuildLeftColumn();
    void BuildWelcomePage();
    void BuildIMAPPage();
    void BuildPSTPage();
    void BuildFinishedPage();
    void ShowError(int textId);

    std::vector<TPSTStore> stores_;
};

}  // namespace fernlink
