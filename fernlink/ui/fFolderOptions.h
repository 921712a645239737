#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fernlink/imap/uObjectsFolderUser.h"
#include "fernlink/ui/fPropPage.h"
#include "fernlink/ui/uStoreOptionsFactory.h"
#include "platform/com/ptr.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imessage.h"
#include "platform/mapi/imsg_store.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace fernlink {

class TIMAPMailbox;
class TSyncManager;

// What the folder options page works on: the folder whose properties are shown and its store (the
// extension's target folder and store), the session's sync manager, and how the store's own page
// is made ("Mailbox Options").
struct TFolderOptionsTarget {
    com::Ptr<mapi::IMAPIFolder> Folder;
    com::Ptr<mapi::IMsgStore> Store;
    TSyncManager* SyncManager = nullptr;
    TStoreOptionsPageFactory StoreOptions;
};

// The folder's page: when it is synchronised (on open, on leave, at start-up and exit, every N
// minutes), "Synchronize now", the last synchronisation, and the folder's permissions on the
// server (its access control list). Components keep their designer names.
class TFolderOptionsPage : public TPropPage {
public:
    explicit TFolderOptionsPage(TFolderOptionsTarget target, QWidget* parent = nullptr);
    ~TFolderOptionsPage() override;

    QGroupBox* grSyncWhen;
    QCheckBox* chkWhenOpening;
    QCheckBox* chkWhenLeaving;
    QCheckBox* chkWhenOutlookStartsStops;
    QCheckBox* chkTimedSync;
    // The minutes field with its up-down arrows: one control here, so edtMinutes and udMinutes
    // are the same widget (1 to 32000, default 60).
    QSpinBox* edtMinutes;
    QSpinBox* udMinutes;
    QLabel* lblMinutes;
    QLabel* lblEvery;
    QLabel* lblManualSync;
    QGroupBox* gbPermissions;
    QListWidget* lstUsers;
    QPushButton* btnAdd;
    QPushButton* btnRemove;
    QCheckBox* chkFolderVisible;
    QCheckBox* chkReadItems;
    QCheckBox* chkAddItems;
    QCheckBox* chkDeleteItems;
    QCheckBox* chkCreateSubfolders;
    QCheckBox* chkAdminister;
    QLabel* lblEdit;
    QLabel* txtlLastSync;
    QLabel* lblLastSync;
    QPushButton* btnSync;
    QPushButton* btnMailbox;

    // The user's own rights on the folder (0 without a connection).
    TIMAPRights MyRights = 0;
    // The permission list, row for row with lstUsers.
    const std::vector<TFolderUser>& Users() const { return users_; }
    // The folder's server name, once known.
    const std::string& ServerName() const { return serverName_; }
    bool HasConnection() const { return static_cast<bool>(connection_); }

    void Apply() override;

    void UpdateControls();
    void btnAddClick();
    void btnRemoveClick();
    void btnSyncClick();
    void btnMailboxClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void Connect();
    void LoadPermissions();
    int SelectedRow() const;
    // The six boxes' rights.
    TIMAPRights BoxRights() const;
    void ShowBoxRights(TIMAPRights rights);
    // A permission box clicked by the user: its rule, then the common update.
    void RightsBoxClick(TIMAPRights right, bool ticked);
    // The selected entry takes the boxes' rights and, unless updating, is marked modified.
    void CommonUpdate();
    void SyncWhenClick();
    std::vector<QWidget*> PermissionControls() const;

    TFolderOptionsTarget target_;
    bool updating_ = false;
    bool usersLoaded_ = false;
    bool shown_ = false;
    com::Ptr<mapi::IMessage> folderOptions_;
    std::unique_ptr<TIMAPMailbox> connection_;
    std::string serverName_;
    std::vector<TFolderUser> users_;
};

}  // namespace fernlink
