/*
 * Builds the mailbox management page and keeps the list widget and mailboxes_ in step, row for
 * row. The constructor lays out the controls and wires their signals. The first showEvent runs
 * FormShow, which lists the session's mapped personal-folders stores. Selection changes flow into
 * UpdateButtons, which enables Options and Delete only for a selected row and shows that store's
 * file path. Add creates a store or takes an unmapped one, marks it mapped and opens its options
 * page through the factory. Delete unmaps the store or deletes its message service, and drops the
 * row only when that call returns S_OK.
 */
#include "fernlink/ui/fToolsOptions.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <optional>

#include "fernlink/store/uPSTStoresMapped.h"
#include "fernlink/ui/fAbout.h"
#include "fernlink/ui/fDeleteMailbox.h"
#include "fernlink/ui/fNewMailboxPST.h"
#include "fernlink/ui/fPlaceholder.h"
#include "fernlink/ui/uResText.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_uid.h"
#include "platform/win/message_box.h"

namespace fernlink {

namespace {

// Views the bytes of an entry ID string as an EntryIdRef over the same memory, so the string must
// outlive the reference.
mapi::EntryIdRef RefOf(std::string_view bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

QPushButton* Button(QWidget* parent, const char* name, QRect geometry) {
    auto* button = new QPushButton(parent);  // owned by its parent widget
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}

}  // namespace

TToolsOptionsPage::TToolsOptionsPage(com::Ptr<mapi::IMAPISession> session,
                                     TStoreOptionsPageFactory storeOptions, QWidget* parent)
    : TPropPage(parent), Session(std::move(session)), storeOptions_(std::move(storeOptions)) {
    setObjectName(QStringLiteral("ToolsOptionsPage"));
    resize(409, 264);

    txtMailboxesInstalled = new QLabel(this);
    txtMailboxesInstalled->setObjectName(QStringLiteral("txtMailboxesInstalled"));
    txtMailboxesInstalled->setGeometry(8, 8, 393, 17);
    lstMailboxes = new QListWidget(this);
    lstMailboxes->setObjectName(QStringLiteral("lstMailboxes"));
    lstMailboxes->setGeometry(8, 32, 393, 169);
    btnOptions = Button(this, "btnOptions", {8, 208, 75, 25});
    btnAdd = Button(this, "btnAdd", {88, 208, 97, 25});
    btnDelete = Button(this, "btnDelete", {192, 208, 75, 25});
    btnAbout = Button(this, "btnAbout", {312, 208, 89, 25});
    txtPSTFile = new QLabel(this);
    txtPSTFile->setObjectName(QStringLiteral("txtPSTFile"));
    txtPSTFile->setGeometry(8, 242, 78, 17);
    edtPstFile = new QLineEdit(this);
    edtPstFile->setObjectName(QStringLiteral("edtPstFile"));
    edtPstFile->setGeometry(88, 240, 313, 21);
    edtPstFile->setReadOnly(true);
    // The read-only path box takes the button colour as its background, which sets it apart from
    // the editable fields.
    QPalette face = edtPstFile->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    edtPstFile->setPalette(face);

    setTabOrder(lstMailboxes, btnOptions);
    setTabOrder(btnOptions, btnAdd);
    setTabOrder(btnAdd, btnDelete);
    setTabOrder(btnDelete, btnAbout);
    setTabOrder(btnAbout, edtPstFile);

    // A double-click on a mailbox acts like the Options button.
    connect(lstMailboxes, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(lstMailboxes, &QListWidget::itemDoubleClicked, this, [this] { btnOptionsClick(); });
    connect(btnOptions, &QPushButton::clicked, this, [this] { btnOptionsClick(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnAbout, &QPushButton::clicked, this, [this] { btnAboutClick(); });

    setWindowTitle(ResText(IDS_MBX_PAGE_CAPTION));
}

void TToolsOptionsPage::showEvent(QShowEvent* event) {
    // FormShow runs on the first show only. Later shows would otherwise append every store again
    // and duplicate the rows.
    if (!shown_) FormShow();
    shown_ = true;
    TPropPage::showEvent(event);
}

void TToolsOptionsPage::FormShow() {
    txtMailboxesInstalled->setText(ResText(IDS_MBX_INSTALLED));
    btnOptions->setText(ResText(IDS_MBX_OPTIONS));
    btnAdd->setText(ResText(IDS_MBX_ADD));
    btnDelete->setText(ResText(IDS_MBX_DELETE));
    btnAbout->setText(ResText(IDS_ABOUT));
    txtPSTFile->setText(ResText(IDS_MBX_PST_FILE));

    if (Session) {
        TPSTStoreList stores;
        (void)ListPSTStores(Session.get(), stores, PST_KIND_MAPPED);  // what could be listed
        for (TPSTStore& store : stores)
            AddMailbox(std::move(store));
        // Selecting the first row means Options and Delete start enabled when there is at least
        // one mailbox.
        if (!mailboxes_.empty()) lstMailboxes->setCurrentRow(0);
    }
    UpdateButtons();
}

int TToolsOptionsPage::SelectedRow() const {
    // currentRow can point at an item that is not selected, or past mailboxes_. Both cases count
    // as no selection (-1).
    const int row = lstMailboxes->currentRow();
    if (row < 0 || row >= static_cast<int>(mailboxes_.size())) return -1;
    return lstMailboxes->item(row)->isSelected() ? row : -1;
}

void TToolsOptionsPage::AddMailbox(TPSTStore store) {
    // The list item and the store are appended together, so list row n always describes
    // mailboxes_[n].
    lstMailboxes->addItem(ToQString(store.DisplayName));
    mailboxes_.push_back(std::move(store));
}

void TToolsOptionsPage::RemoveMailbox(int row) {
    // row must be a valid index. The current row then stays at the same index or moves to the new
    // last row. Removing row 2 of 3 leaves a count of 2, and min(2, 1) selects row 1.
    mailboxes_.erase(mailboxes_.begin() + row);
    delete lstMailboxes->takeItem(row);  // takeItem hands the item over
    const int count = static_cast<int>(mailboxes_.size());
    if (count > 0) {
        lstMailboxes->setCurrentRow(std::min(row, count - 1));
    } else {
        lstMailboxes->clearSelection();
        lstMailboxes->setCurrentRow(-1);
    }
}

void TToolsOptionsPage::UpdateButtons() {
    const int row = SelectedRow();
    btnOptions->setEnabled(row >= 0);
    btnDelete->setEnabled(row >= 0);
    // Add needs only a session, not a selection.
    btnAdd->setEnabled(static_cast<bool>(Session));
    if (row >= 0 && Session) {
        const auto path =
            GetStorePSTPath(Session.get(), mailboxes_[static_cast<std::size_t>(row)].EntryID);
        edtPstFile->setText(ToQString(path.string()));
        // The cursor goes to the end so the file name at the tail of a long path stays visible in
        // the box.
        edtPstFile->setCursorPosition(static_cast<int>(edtPstFile->text().size()));
    } else {
        edtPstFile->clear();
    }
}

void TToolsOptionsPage::btnOptionsClick() {
    const int row = SelectedRow();
    // The page does nothing without a session, a selected row or a factory. The same holds when
    // the store cannot be opened or the factory returns no page.
    if (!Session || row < 0 || !storeOptions_) return;
    com::Ptr<mapi::IMsgStore> store;
    if (Session->OpenMsgStore(0, RefOf(mailboxes_[static_cast<std::size_t>(row)].EntryID), nullptr,
                              mapi::MAPI_BEST_ACCESS, store) != com::S_OK)
        return;
    std::unique_ptr<TPropPage> page = storeOptions_(store.get());
    if (!page) return;
    // The store pointer stays held until the modal dialog returns, for as long as the page uses
    // it.
    TPlaceholderDlg dialog(this);
    (void)ShowPageInDialog(dialog, *page);
}

void TToolsOptionsPage::btnAddClick() {
    if (!Session) return;
    bool newPST = true;
    QString path;
    QString displayName;
    std::optional<TPSTStore> taken;
    {
        TNewMailboxPSTDlg dialog(this);
        dialog.edtPSTFile->setText(ToQString(NewPSTFileName().string()));
        dialog.edtDisplayName->setText(ResText(IDS_MBX_DEFAULT_NAME));
        TPSTStoreList unmapped;
        (void)ListPSTStores(Session.get(), unmapped, PST_KIND_UNMAPPED);
        dialog.SetStores(std::move(unmapped));
        // Cancel changes nothing; the buttons are only brought up to date.
        if (dialog.ShowModal() != mrOk) {
            UpdateButtons();
            return;
        }
        path = dialog.edtPSTFile->text();
        displayName = dialog.edtDisplayName->text();
        newPST = dialog.rbNewPST->isChecked();
        if (const TPSTStore* selected = dialog.SelectedStore()) taken = *selected;
    }

    TPSTStore store;
    // A new file is created when that option is chosen, and also when the existing-store option is
    // chosen but no store was selected. Success is judged by a non-empty entry ID, not by the
    // call's return value.
    if (newPST || !taken) {
        std::string entryId;
        (void)CreatePSTStore(Session.get(), ToStdString(displayName),
                             std::filesystem::path(ToStdString(path)), entryId);
        if (entryId.empty()) {
            (void)win::MessageBox(PageWindow, LoadResString(IDS_MBX_ADD_FAILED),
                                  LoadResString(IDS_MBX_ERROR), win::MB_OK | win::MB_ICONERROR);
            UpdateButtons();
            return;
        }
        store = TPSTStore{entryId, ToStdString(displayName)};
    } else {
        store = std::move(*taken);
    }

    // The entry ID is copied before the store is moved into mailboxes_.
    const std::string entryId = store.EntryID;
    AddMailbox(std::move(store));
    (void)SetStoreMapped(Session.get(), entryId, true, ToStdString(displayName));
    lstMailboxes->setCurrentRow(static_cast<int>(mailboxes_.size()) - 1);
    UpdateButtons();
    // The new row is selected first, so Options opens the new store's page at once for its account
    // to be entered.
    btnOptionsClick();
}

void TToolsOptionsPage::btnDeleteClick() {
    const int row = SelectedRow();
    if (!Session || row < 0) return;
    TDeleteMailboxDlg dialog(this);
    // Unmapping is the preselected choice, so the default keeps the store and only clears its
    // flag.
    dialog.rbUnmap->setChecked(true);
    if (dialog.ShowModal() != mrOk) return;

    // The reference into mailboxes_ stays valid until RemoveMailbox erases that element, which
    // happens after its last use.
    const std::string& entryId = mailboxes_[static_cast<std::size_t>(row)].EntryID;
    bool gone = false;
    if (dialog.rbUnmap->isChecked()) {
        // A store whose flag could not be cleared is still a mailbox: it stays listed.
        gone = SetStoreMapped(Session.get(), entryId, false, "") == com::S_OK;
    } else {
        const std::string serviceUid = GetStoreServiceUID(Session.get(), entryId);
        com::Ptr<mapi::IMsgServiceAdmin> admin;
        // The service UID is used only when its length equals a MAPIUID. Any other length, such as
        // an empty string, leaves gone false and the row listed.
        if (serviceUid.size() == mapi::MAPIUID{}.size() &&
            Session->AdminServices(0, admin) == com::S_OK) {
            mapi::MAPIUID uid{};
            std::copy(serviceUid.begin(), serviceUid.end(), uid.begin());
            gone = admin->DeleteMsgService(uid) == com::S_OK;
        }
    }
    // A failed unmap or delete leaves the list unchanged.
    if (!gone) return;
    RemoveMailbox(row);
    UpdateButtons();
}

void TToolsOptionsPage::btnAboutClick() {
    TAboutDlg about(this);
    if (about.ShowModal() == mrOk) UpdateButtons();
}

}  // namespace fernlink
