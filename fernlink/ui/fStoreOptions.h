#pragma once

#include <functional>

#include "fernlink/ui/fPropPage.h"
#include "platform/com/ptr.h"
#include "platform/mapi/imsg_store.h"
#include "platform/mapi/session/imapi_session.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace fernlink {

class TUpDown;

// The store options page: whether a personal-folders store is mapped to a GroupWare mailbox and
// the account it is mapped to (host, port, login, password, remember password). It reads the
// store's account properties when it is shown and writes all seven in Apply. Components keep their
// designer names.
class TStoreOptionsPage : public TPropPage {
public:
    explicit TStoreOptionsPage(QWidget* parent = nullptr);

    // The store the page works on. When it is not set, the page asks OpenTargetStore for the store
    // of the property sheet that is open (the extension object's target store).
    com::Ptr<mapi::IMsgStore> Store;
    std::function<com::Ptr<mapi::IMsgStore>()> OpenTargetStore;
    // The extension object's session: Apply marks the store mapped through it. Without one the
    // properties are written all the same.
    com::Ptr<mapi::IMAPISession> Session;

    QCheckBox* chbMap;
    QLabel* txtHostname;
    QLineEdit* edtAddress;
    QLabel* txtPort;
    QLineEdit* edtPort;
    TUpDown* udPort;
    QLabel* txtLogin;
    QLineEdit* edtMailbox;
    QLabel* txtPassword;
    QLineEdit* edtPassword;
    QCheckBox* chkRememberPassword;
    QPushButton* btnPingServer;

    // Sets the texts, enables the page only for a personal-folders store and puts the stored
    // account into the controls. Runs whenever the page is shown.
    void FormShow();
    // Every control but chbMap is enabled exactly when chbMap is checked.
    void UpdateMapControls();
    // Writes the seven account properties; with chbMap checked also marks the store mapped.
    void Apply() override;

    // Event handlers.
    void chbMapClick();
    void edtChange();
    void btnPingServerClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    com::Ptr<mapi::IMsgStore> TakeStore() const;
    void ReadAccount(mapi::IMsgStore* store);

    bool loading_ = false;  // controls are being filled, not edited
    bool loaded_ = false;   // the controls hold the store's account
};

}  // namespace fernlink
