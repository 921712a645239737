#pragma once

#include "fernlink/store/uPSTStores.h"
#include "fernlink/ui/fPropPage.h"
#include "fernlink/ui/uStoreOptionsFactory.h"
#include "platform/com/ptr.h"
#include "platform/mapi/session/imapi_session.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace fernlink {

// The mailbox management page (Tools | Options, or the "GroupWare Mailboxes" command): lists the
// profile's GroupWare mailboxes and adds, configures and removes them. Every action takes effect
// at once, so the page keeps the empty Apply. Components keep their designer names.
class TToolsOptionsPage : public TPropPage {
public:
    // Without a session the page lists nothing and only About is usable.
    TToolsOptionsPage(com::Ptr<mapi::IMAPISession> session, TStoreOptionsPageFactory storeOptions,
                      QWidget* parent = nullptr);

    com::Ptr<mapi::IMAPISession> Session;

    QLabel* txtMailboxesInstalled;
    QListWidget* lstMailboxes;
    QPushButton* btnOptions;
    QPushButton* btnAdd;
    QPushButton* btnDelete;
    QPushButton* btnAbout;
    QLabel* txtPSTFile;
    QLineEdit* edtPstFile;

    // The stores behind the entries of lstMailboxes, row for row.
    const TPSTStoreList& Mailboxes() const { return mailboxes_; }

    void UpdateButtons();
    void btnOptionsClick();
    void btnAddClick();
    void btnDeleteClick();
    void btnAboutClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    int SelectedRow() const;
    void AddMailbox(TPSTStore store);
    void RemoveMailbox(int row);

    TStoreOptionsPageFactory storeOptions_;
    TPSTStoreList mailboxes_;
    bool shown_ = false;
};

}  // namespace fernlink
