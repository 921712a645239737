/*
 * Builds a folder's options page: when to sync the folder, a timed sync interval, the last sync
 * time, buttons to sync now or open the store's options, and the server folder's access list. The
 * page loads once, on first show, reading the sync-when flags from the FolderOptions message and
 * the timed entry from the sync manager. Over an IMAP connection it opens itself, it also reads
 * the access list and the user's own rights. Edits stay in users_ and the controls until Apply
 * writes the flags, the timed sync and each modified user's rights, but removing a user reaches
 * the server at once. updating_ marks changes made by the code, so they do not count as user
 * edits.
 */
#include "fernlink/ui/fFolderOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeZone>
#include <algorithm>

#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/imap/uIMAPMailboxes.h"
#include "fernlink/imap/uObjectsRightsRules.h"
#include "fernlink/scheduler/uSyncManager.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/sync/uSyncHiddenMessage.h"
#include "fernlink/sync/uSyncStateTags.h"
#include "fernlink/sync/uSyncWhen.h"
#include "fernlink/ui/fAddNewUser.h"
#include "fernlink/ui/fPlaceholder.h"
#include "fernlink/ui/uEnableControls.h"
#include "fernlink/ui/uPromptForText.h"
#include "fernlink/ui/uResText.h"
#include "platform/mapi/filetime.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/win/message_box.h"

namespace fernlink {

namespace {

QCheckBox* CheckBox(QWidget* parent, const char* name, QRect geometry) {
    auto* box = new QCheckBox(parent);  // owned by its parent widget
    box->setObjectName(QLatin1String(name));
    box->setGeometry(geometry);
    return box;
}

QPushButton* Button(QWidget* parent, const char* name, QRect geometry) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}

QLabel* Label(QWidget* parent, const char* name, QRect geometry) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}

// A UTC FILETIME as the user reads it: local time, short date, ", ", short time.
QString LocalShortDateTime(const mapi::FILETIME& time) {
    // FILETIME counts 100-nanosecond ticks. Subtracting the tick count at the Unix epoch and
    // dividing by 10000 gives milliseconds since 1970: kUnixEpochTicks + 10000 ticks is 1 ms after
    // the epoch.
    constexpr std::int64_t kUnixEpochTicks = 116444736000000000;
    const auto ticks = static_cast<std::int64_t>(time.Ticks());
    const QDateTime utc =
        QDateTime::fromMSecsSinceEpoch((ticks - kUnixEpochTicks) / 10000, QTimeZone::utc());
    // Converted to the machine's time zone before formatting, so the shown time matches the user's
    // clock.
    const QDateTime local = utc.toLocalTime();
    const QLocale locale = QLocale::system();
    return locale.toString(local.date(), QLocale::ShortFormat) + QStringLiteral(", ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

}  // namespace

TFolderOptionsPage::TFolderOptionsPage(TFolderOptionsTarget target, QWidget* parent)
    : TPropPage(parent), target_(std::move(target)) {
    setObjectName(QStringLiteral("FolderOptionsPage"));
    resize(353, 424);

    grSyncWhen = new QGroupBox(this);
    grSyncWhen->setObjectName(QStringLiteral("grSyncWhen"));
    grSyncWhen->setGeometry(8, 8, 337, 144);
    chkWhenOpening = CheckBox(grSyncWhen, "chkWhenOpening", {12, 22, 313, 19});
    chkWhenLeaving = CheckBox(grSyncWhen, "chkWhenLeaving", {12, 44, 313, 19});
    chkWhenOutlookStartsStops =
        CheckBox(grSyncWhen, "chkWhenOutlookStartsStops", {12, 66, 313, 19});
    chkTimedSync = CheckBox(grSyncWhen, "chkTimedSync", {12, 90, 60, 19});
    edtMinutes = new QSpinBox(grSyncWhen);
    edtMinutes->setObjectName(QStringLiteral("edtMinutes"));
    edtMinutes->setGeometry(80, 88, 70, 22);
    // The range keeps the interval positive. 60 is only a starting value: FormShow replaces it
    // with the folder's timed entry, or sets 60 again when there is none.
    edtMinutes->setRange(1, 32000);
    edtMinutes->setValue(60);
    // udMinutes is the same spin box under a second name, so reading either gives the same value.
    udMinutes = edtMinutes;
    lblMinutes = Label(grSyncWhen, "lblMinutes", {156, 91, 100, 17});
    lblEvery = Label(grSyncWhen, "lblEvery", {12, 90, 60, 17});
    // Never shown; it only measures the "Every" text so that FormShow can size chkTimedSync to it.
    lblEvery->hide();
    lblManualSync = Label(grSyncWhen, "lblManualSync", {12, 118, 313, 17});

    txtlLastSync = Label(this, "txtlLastSync", {8, 162, 140, 17});
    lblLastSync = Label(this, "lblLastSync", {150, 162, 195, 17});
    btnSync = Button(this, "btnSync", {8, 184, 130, 25});
    btnMailbox = Button(this, "btnMailbox", {215, 184, 130, 25});

    gbPermissions = new QGroupBox(this);
    gbPermissions->setObjectName(QStringLiteral("gbPermissions"));
    gbPermissions->setGeometry(8, 218, 337, 198);
    lstUsers = new QListWidget(gbPermissions);
    lstUsers->setObjectName(QStringLiteral("lstUsers"));
    lstUsers->setGeometry(12, 22, 150, 134);
    btnAdd = Button(gbPermissions, "btnAdd", {12, 163, 72, 25});
    btnRemove = Button(gbPermissions, "btnRemove", {90, 163, 72, 25});
    chkFolderVisible = CheckBox(gbPermissions, "chkFolderVisible", {174, 22, 155, 19});
    chkReadItems = CheckBox(gbPermissions, "chkReadItems", {174, 44, 155, 19});
    chkAddItems = CheckBox(gbPermissions, "chkAddItems", {174, 66, 155, 19});
    chkDeleteItems = CheckBox(gbPermissions, "chkDeleteItems", {174, 88, 155, 19});
    chkCreateSubfolders = CheckBox(gbPermissions, "chkCreateSubfolders", {174, 110, 155, 19});
    chkAdminister = CheckBox(gbPermissions, "chkAdminister", {174, 132, 155, 19});
    lblEdit = Label(gbPermissions, "lblEdit", {174, 156, 155, 34});
    lblEdit->setWordWrap(true);
    lblEdit->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // clicked fires only on user action, not on setChecked, so loading the stored flags does not
    // mark the page modified.
    for (QCheckBox* box : {chkWhenOpening, chkWhenLeaving, chkWhenOutlookStartsStops})
        connect(box, &QCheckBox::clicked, this, [this] { SyncWhenClick(); });
    // toggled, unlike clicked, also fires on setChecked, so loading the timed entry in FormShow
    // enables or disables the minutes field too.
    connect(chkTimedSync, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    const std::pair<QCheckBox*, TIMAPRights> rightsBoxes[] = {
        {chkFolderVisible, RIGHT_LOOKUP},    {chkReadItems, RIGHT_READ},
        {chkAddItems, RIGHT_INSERT},         {chkDeleteItems, RIGHT_DELETE},
        {chkCreateSubfolders, RIGHT_CREATE}, {chkAdminister, RIGHT_ADMINISTER}};
    for (const auto& [box, right] : rightsBoxes) {
        // The init-capture copies the right into each handler, so every box keeps its own right
        // after the loop; a structured binding could not be captured by name before C++20.
        connect(box, &QCheckBox::clicked, this,
                [this, right = right](bool ticked) { RightsBoxClick(right, ticked); });
    }
    connect(lstUsers, &QListWidget::currentRowChanged, this, [this] { UpdateControls(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { btnRemoveClick(); });
    connect(btnSync, &QPushButton::clicked, this, [this] { btnSyncClick(); });
    connect(btnMailbox, &QPushButton::clicked, this, [this] { btnMailboxClick(); });

    // Runs before anything is loaded: no user is selected, so all rights boxes start clear.
    UpdateControls();
    setWindowTitle(ResText(IDS_FOPT_PAGE_CAPTION));
}

TFolderOptionsPage::~TFolderOptionsPage() = default;

void TFolderOptionsPage::showEvent(QShowEvent* event) {
    // A page is loaded once: showing it again (another tab and back) keeps the edits.
    if (!shown_) FormShow();
    shown_ = true;
    TPropPage::showEvent(event);
}

void TFolderOptionsPage::FormShow() {
    grSyncWhen->setTitle(ResText(IDS_FOPT_SYNC_FOLDER));
    chkWhenOpening->setText(ResText(IDS_FOPT_WHEN_OPENING));
    chkWhenLeaving->setText(ResText(IDS_FOPT_WHEN_LEAVING));
    chkWhenOutlookStartsStops->setText(ResText(IDS_FOPT_WHEN_STARTS_EXITS));
    chkTimedSync->setText(ResText(IDS_FOPT_EVERY));
    lblEvery->setText(ResText(IDS_FOPT_EVERY));
    lblMinutes->setText(ResText(IDS_FOPT_MINUTES));
    lblManualSync->setText(ResText(IDS_FOPT_MANUAL_SYNC) + QLatin1Char('"') +
                           ResText(IDS_FOPT_SYNCHRONIZE) + QLatin1Char('"') +
                           ResText(IDS_FOPT_BUTTON));
    gbPermissions->setTitle(ResText(IDS_FOPT_PERMISSIONS));
    chkFolderVisible->setText(ResText(IDS_FOPT_FOLDER_VISIBLE));
    chkReadItems->setText(ResText(IDS_FOPT_READ_ITEMS));
    chkAddItems->setText(ResText(IDS_FOPT_ADD_ITEMS));
    lblEdit->setText(ResText(IDS_FOPT_EDIT_HINT));
    chkDeleteItems->setText(ResText(IDS_FOPT_DELETE_ITEMS));
    chkCreateSubfolders->setText(ResText(IDS_FOPT_CREATE_SUBFOLDERS));
    chkAdminister->setText(ResText(IDS_FOPT_ADMINISTER));
    txtlLastSync->setText(ResText(IDS_FOPT_LAST_SYNC));
    btnSync->setText(ResText(IDS_FOPT_SYNC_NOW));
    btnMailbox->setText(ResText(IDS_FOPT_MAILBOX_OPTIONS));
    btnAdd->setText(ResText(IDS_FOPT_ADD));
    btnRemove->setText(ResText(IDS_FOPT_REMOVE));

    // The box's width follows its text ("Every" measured by the hidden label, plus the check
    // mark), and the minutes follow the box.
    lblEvery->adjustSize();
    // 19 pixels make room for the check mark beside the measured text, so a 40-pixel label gives a
    // 59-pixel box.
    chkTimedSync->resize(lblEvery->width() + 19, chkTimedSync->height());
    // right() is the last pixel inside the rectangle, so +1 is the first pixel after it and +6 is
    // the gap. A box at x 12 with width 59 has right() 70, which moves the minutes field to x 77.
    edtMinutes->move(chkTimedSync->geometry().right() + 1 + 6, edtMinutes->y());
    lblMinutes->move(edtMinutes->geometry().right() + 1 + 6, lblMinutes->y());
    txtlLastSync->adjustSize();
    lblLastSync->move(txtlLastSync->geometry().right() + 1 + 6, lblLastSync->y());
    // Stretches the label to 8 pixels from the page's right edge.
    lblLastSync->resize(width() - 8 - lblLastSync->x(), lblLastSync->height());

    // Disabled until LoadPermissions reads an access list; without a connection or server name it
    // stays disabled.
    EnableControls(gbPermissions, false);

    mapi::IMAPIFolder* folder = target_.Folder.get();
    mapi::IMsgStore* store = target_.Store.get();
    if (!folder || !store) {
        EnableControls(this, false, {this});
    } else {
        // Set while the controls are filled from stored values, so the handlers these changes fire
        // do not count them as edits.
        updating_ = true;
        folderOptions_ = GetFolderOptionsMessage(folder, nullptr);
        if (folderOptions_) {
            mapi::PropValue when;
            // A missing options message leaves all three boxes unchecked, while a message without
            // a 32-bit value shows SYNC_ON_OPEN alone.
            const TSyncFlags flags =
                mapi::HrGetOneProp(folderOptions_.get(), PR_SYNC_WHEN, when) == mapi::S_OK &&
                        when.As<std::int32_t>()
                    ? DecodeSyncWhen(*when.As<std::int32_t>())
                    : SYNC_ON_OPEN;
            chkWhenOpening->setChecked(flags & SYNC_ON_OPEN);
            chkWhenOutlookStartsStops->setChecked(flags & SYNC_ON_STARTUP_EXIT);
            chkWhenLeaving->setChecked(flags & SYNC_ON_LEAVE);
        }
        mapi::PropValue lastSync;
        if (mapi::HrGetOneProp(folder, PR_SYNC_LAST_SYNC_TIME, lastSync) == mapi::S_OK) {
            if (const auto* time = lastSync.As<mapi::FILETIME>())
                lblLastSync->setText(LocalShortDateTime(*time));
        }
        std::optional<TTimedSyncEntry> timed;
        // Without a sync manager no timed entry is found, so the box stays unchecked and the
        // minutes show 60.
        if (target_.SyncManager) timed = target_.SyncManager->FindTimedSync(store, folder);
        chkTimedSync->setChecked(timed.has_value());
        udMinutes->setValue(timed ? timed->Minutes : 60);
        updating_ = false;

        // The connection is kept for later Add, Remove and Apply, and is opened only once per
        // page.
        if (!connection_) Connect();
        if (connection_) LoadPermissions();
    }

    // Selects the last user, so that the boxes show that user's rights.
    if (lstUsers->count() > 0) lstUsers->setCurrentRow(lstUsers->count() - 1);
    UpdateControls();
    // Filling the controls may have marked the page changed; clearing the mark here leaves it
    // unmodified until the user edits.
    SetModified(false);
}

void TFolderOptionsPage::Connect() {
    TIMAPMailboxes* registry = IMAPMailboxes();
    if (!registry) return;  // the IMAP library is not loaded
    com::Ptr<mapi::IMAPIFolder> root;
    TStoreAccount account;
    // If the store's root cannot be opened, its account cannot be read or the account has no
    // server, the page stays without a connection and the permissions stay disabled.
    if (OpenRootFolder(target_.Store.get(), mapi::MAPI_BEST_ACCESS, root) != mapi::S_OK ||
        ReadStoreAccount(root.get(), account) != mapi::S_OK || !account.HasServer())
        return;
    std::string password = account.Password;
    // The saved password is used only when remembering is on and the password is not empty.
    // Otherwise the user is asked, and cancelling leaves the page without a connection.
    if (!account.RememberPassword || password.empty()) {
        if (!PromptForText(this, LoadResString(IDS_PASSWORD_REQUIRED),
                           std::string(LoadResString(IDS_ENTER_PASSWORD_FOR)) + " " + account.Login,
                           true, password))
            return;
    }
    registry->ClearError();
    // A port of 0 in the account falls back to DEFAULT_IMAP_PORT.
    const auto port = static_cast<std::uint16_t>(account.Port ? account.Port : DEFAULT_IMAP_PORT);
    auto connection = std::make_unique<TIMAPMailbox>(account.Host, port, account.Login, password,
                                                     account.UseSSL, "");
    if (!connection->Connect(false)) {
        registry->ClearError();  // the page shows no connection errors
        return;
    }
    // Kept only after a successful connect, so a non-null connection_ is one that connected.
    connection_ = std::move(connection);
}

void TFolderOptionsPage::LoadPermissions() {
    mapi::PropValue name;
    if (mapi::HrGetOneProp(target_.Folder.get(), PR_SYNC_SERVER_NAME, name) == mapi::S_OK &&
        name.As<std::string>())
        serverName_ = *name.As<std::string>();
    std::vector<TFolderUser> list;
    // A folder without a server name, or an access list the server refuses, returns before
    // anything is cleared, so the list and the controls stay as they were.
    if (serverName_.empty() || !connection_->GetACL(serverName_, list)) return;
    users_.clear();
    lstUsers->clear();
    // users_ and lstUsers are filled in the same order and stay parallel: row i of the list is
    // users_[i], which SelectedRow, CommonUpdate and btnRemoveClick rely on.
    for (TFolderUser& user : list) {
        lstUsers->addItem(ToQString(user.UserName));
        users_.push_back(std::move(user));
    }
    EnableControls(gbPermissions, true);
    // UpdateControls enables the editing controls only when these rights include RIGHT_ADMINISTER.
    MyRights = connection_->GetMyRights(serverName_);
}

int TFolderOptionsPage::SelectedRow() const {
    const int row = lstUsers->currentRow();
    // Returns -1 for a row with no matching entry, such as -1 when nothing is selected; callers
    // treat -1 as no user.
    return row >= 0 && row < static_cast<int>(users_.size()) ? row : -1;
}

TIMAPRights TFolderOptionsPage::BoxRights() const {
    TIMAPRights rights = 0;
    if (chkFolderVisible->isChecked()) rights |= RIGHT_LOOKUP;
    if (chkReadItems->isChecked()) rights |= RIGHT_READ;
    if (chkAddItems->isChecked()) rights |= RIGHT_INSERT;
    if (chkDeleteItems->isChecked()) rights |= RIGHT_DELETE;
    if (chkCreateSubfolders->isChecked()) rights |= RIGHT_CREATE;
    if (chkAdminister->isChecked()) rights |= RIGHT_ADMINISTER;
    return rights;
}

void TFolderOptionsPage::ShowBoxRights(TIMAPRights rights) {
    chkFolderVisible->setChecked(rights & RIGHT_LOOKUP);
    chkReadItems->setChecked(rights & RIGHT_READ);
    chkAddItems->setChecked(rights & RIGHT_INSERT);
    chkDeleteItems->setChecked(rights & RIGHT_DELETE);
    chkCreateSubfolders->setChecked(rights & RIGHT_CREATE);
    chkAdminister->setChecked(rights & RIGHT_ADMINISTER);
}

std::vector<QWidget*> TFolderOptionsPage::PermissionControls() const {
    return {btnAdd,      btnRemove,      chkFolderVisible,    chkReadItems,
            chkAddItems, chkDeleteItems, chkCreateSubfolders, chkAdminister};
}

void TFolderOptionsPage::UpdateControls() {
    const int row = SelectedRow();
    updating_ = true;
    // With no selected user, all six boxes are cleared.
    ShowBoxRights(row >= 0 ? users_[static_cast<std::size_t>(row)].Rights : 0);
    updating_ = false;

    // Every permission control, Add and Remove included, follows only the user's own administer
    // right, whether or not a user is selected.
    const bool administer = (MyRights & RIGHT_ADMINISTER) != 0;
    for (QWidget* control : PermissionControls())
        control->setEnabled(administer);

    const bool timed = chkTimedSync->isChecked();
    // The minutes field is editable only while timed sync is ticked.
    EnableControls(edtMinutes, timed);
}

void TFolderOptionsPage::RightsBoxClick(TIMAPRights right, bool ticked) {
    updating_ = true;
    // TickRightsBox gets the boxes' current state and the clicked right and returns the set to
    // show. The boxes are redrawn under updating_, and CommonUpdate then copies them into the
    // selected user.
    ShowBoxRights(TickRightsBox(BoxRights(), right, ticked));
    updating_ = false;
    CommonUpdate();
}

void TFolderOptionsPage::CommonUpdate() {
    const int row = SelectedRow();
    if (row < 0) return;
    TFolderUser& user = users_[static_cast<std::size_t>(row)];
    // The user's stored rights are updated even while updating_ is set; only the Modified mark and
    // the page state depend on it being clear.
    user.Rights = MergeBoxRights(user.Rights, BoxRights());
    if (!updating_) {
        user.Modified = true;
        SetModified(true);
    }
}

void TFolderOptionsPage::SyncWhenClick() {
    // The flags themselves are read from the boxes in Apply; this handler only marks the page
    // changed.
    if (!updating_) SetModified(true);
}

void TFolderOptionsPage::btnAddClick() {
    TAddNewUserDlg dialog(this);
    if (connection_) {
        // The server's user list is fetched once per page, and a failed fetch is tried again on
        // the next Add.
        if (!usersLoaded_) usersLoaded_ = connection_->ListUsers();
        // The list is copied, so sorting does not reorder the connection's own list.
        std::vector<std::string> names = connection_->Users;
        // Sorted as the list shows them, letter case ignored.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return QString::compare(ToQString(a), ToQString(b), Qt::CaseInsensitive) < 0;
        });
        for (const std::string& name : names)
            dialog.cbUser->addItem(ToQString(name));
        // No entry is preselected, so the edit field starts empty.
        dialog.cbUser->setCurrentIndex(-1);
    }
    if (dialog.ShowModal() == mrOk) {
        const std::string name = dialog.UserName();
        // Names are compared case-sensitively here, unlike in the sort.
        const auto found = std::find_if(users_.begin(), users_.end(), [&](const TFolderUser& user) {
            return user.UserName == name;
        });
        // An existing user is only selected, and nothing is marked changed.
        if (found != users_.end()) {
            lstUsers->setCurrentRow(static_cast<int>(found - users_.begin()));
        } else if (!name.empty()) {
            TFolderUser user;
            user.UserName = name;
            // Marked so that Apply sends the new entry even if no box is ticked for it.
            user.Modified = true;
            users_.push_back(std::move(user));
            lstUsers->addItem(ToQString(name));
            lstUsers->setCurrentRow(lstUsers->count() - 1);
            SetModified(true);
        }
    }
    UpdateControls();
}

void TFolderOptionsPage::btnRemoveClick() {
    const int row = SelectedRow();
    if (row < 0 || !connection_) return;
    // Takes effect on the server at once, whatever becomes of the rest of the page.
    if (!connection_->DeleteACL(serverName_, users_[static_cast<std::size_t>(row)].UserName))
        return;
    // The entry is erased from users_ and the list at the same row, so the two stay parallel. The
    // new current row is the next user, or the last one when the removed user was last.
    users_.erase(users_.begin() + row);
    delete lstUsers->takeItem(row);  // takeItem hands the item over
    if (!users_.empty())
        lstUsers->setCurrentRow(std::min(row, static_cast<int>(users_.size()) - 1));
    SetModified(true);
    UpdateControls();
}

void TFolderOptionsPage::Apply() {
    TPropPage::Apply();
    // A page that was never shown holds blank controls, not the folder's settings: writing them
    // would wipe the folder's schedule.
    if (!shown_) return;
    mapi::IMAPIFolder* folder = target_.Folder.get();
    mapi::IMsgStore* store = target_.Store.get();

    TSyncFlags flags = 0;
    if (chkWhenOpening->isChecked()) flags |= SYNC_ON_OPEN;
    if (chkWhenOutlookStartsStops->isChecked()) flags |= SYNC_ON_STARTUP_EXIT;
    if (chkWhenLeaving->isChecked()) flags |= SYNC_ON_LEAVE;
    if (folder) (void)SetFolderSyncFlags(folder, flags);  // a mail folder keeps none

    // The interval and the ticked state are sent together, so the minutes are passed even when
    // timed sync is off.
    if (folder && store && target_.SyncManager)
        target_.SyncManager->SetTimedSync(store, folder, udMinutes->value(),
                                          chkTimedSync->isChecked());

    if (!connection_) return;
    for (TFolderUser& user : users_) {
        if (!user.Modified) continue;
        // The result of RightsToSend is stored back, so the page keeps what was sent.
        user.Rights = RightsToSend(user.Rights);
        // A refusal leaves the entry marked: the next Apply sends it again.
        (void)connection_->SetACL(serverName_, user.UserName, user.Rights);
    }
}

void TFolderOptionsPage::btnSyncClick() {
    mapi::IMAPIFolder* folder = target_.Folder.get();
    mapi::IMsgStore* store = target_.Store.get();
    TSyncManager* manager = target_.SyncManager;
    if (!folder || !store || !manager) return;
    // A folder already queued is not queued a second time; the manager's window is brought up with
    // a message saying so.
    if (manager->IsFolderQueued(store, folder)) {
        manager->ShowWindow();
        (void)win::MessageBox(manager->GetWindowHandle(), LoadResString(IDS_FOPT_ALREADY_SYNCING),
                              LoadResString(IDS_FOPT_BOX_CAPTION),
                              win::MB_OK | win::MB_ICONINFORMATION);
        return;
    }
    manager->QueueFolderSync(store, folder, true);
}

void TFolderOptionsPage::btnMailboxClick() {
    if (!target_.Store || !target_.StoreOptions) return;
    // The store's options page comes from the target's factory; a null page opens nothing.
    std::unique_ptr<TPropPage> page = target_.StoreOptions(target_.Store.get());
    if (!page) return;
    TPlaceholderDlg dialog(this);
    (void)ShowPageInDialog(dialog, *page);
}

}  // namespace fernlink
