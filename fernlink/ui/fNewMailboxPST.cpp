/*
 * Builds the dialog that adds a mailbox either as a new PST file, given by a path and a display
 * name, or as one of the stores handed in through SetStores. The constructor places every control
 * at fixed coordinates and routes each edit, radio and list change to UpdateControls.
 * UpdateControls enables the group that matches the radio and allows OK only when that choice is
 * complete. Captions come from resources in FormShow, which runs on every show. OK and Cancel
 * close the dialog with mrOk or mrCancel, and the caller then reads edtPSTFile, edtDisplayName or
 * SelectedStore.
 */
#include "fernlink/ui/fNewMailboxPST.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "fernlink/ui/uEnableControls.h"
#include "fernlink/ui/uResText.h"

namespace fernlink {

namespace {

// Word wrap with top-left alignment lets a resource text longer than one line fill its fixed box
// downward from the top instead of being centred or clipped on one line.
QLabel* WrappedLabel(QWidget* parent, const char* name, QRect geometry) {
    auto* label = new QLabel(parent);  // owned by its parent widget
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

}  // namespace

TNewMailboxPSTDlg::TNewMailboxPSTDlg(QWidget* parentWnd) : TParentedForm(parentWnd) {
    setObjectName(QStringLiteral("NewMailboxPSTDlg"));
    // The size is fixed because every child is placed by absolute geometry, with no layout to
    // follow a resize.
    setFixedSize(326, 406);

    rbNewPST = new QRadioButton(this);
    rbNewPST->setObjectName(QStringLiteral("rbNewPST"));
    rbNewPST->setGeometry(8, 8, 289, 17);
    // New PST is the initial choice, so the first UpdateControls enables the new-file group and
    // leaves the list disabled.
    rbNewPST->setChecked(true);

    gbNewPST = new QGroupBox(this);
    gbNewPST->setObjectName(QStringLiteral("gbNewPST"));
    gbNewPST->setGeometry(24, 24, 297, 161);
    txtLocation = WrappedLabel(gbNewPST, "txtLocation", {8, 24, 257, 33});
    edtPSTFile = new QLineEdit(gbNewPST);
    edtPSTFile->setObjectName(QStringLiteral("edtPSTFile"));
    edtPSTFile->setGeometry(8, 64, 257, 21);
    btnBrowse = new QPushButton(QStringLiteral("..."), gbNewPST);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setGeometry(262, 64, 27, 21);
    txtNameofMailbox = WrappedLabel(gbNewPST, "txtNameofMailbox", {8, 94, 249, 33});
    edtDisplayName = new QLineEdit(gbNewPST);
    edtDisplayName->setObjectName(QStringLiteral("edtDisplayName"));
    edtDisplayName->setGeometry(8, 124, 281, 21);

    rbExistingPST = new QRadioButton(this);
    rbExistingPST->setObjectName(QStringLiteral("rbExistingPST"));
    rbExistingPST->setGeometry(8, 200, 297, 17);

    gbExistingPST = new QGroupBox(this);
    gbExistingPST->setObjectName(QStringLiteral("gbExistingPST"));
    gbExistingPST->setGeometry(24, 216, 297, 153);
    txtUseExistingNote = WrappedLabel(gbExistingPST, "txtUseExistingNote", {8, 20, 279, 29});
    lstPSTFiles = new QListWidget(gbExistingPST);
    lstPSTFiles->setObjectName(QStringLiteral("lstPSTFiles"));
    lstPSTFiles->setGeometry(8, 56, 281, 89);

    OKBtn = new QPushButton(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(167, 374, 75, 25);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(247, 374, 75, 25);

    OpenDialog = new QFileDialog(this);
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setNameFilters(
        {QStringLiteral("Personal Storage Files (*pst) (*.pst)"), QStringLiteral("All Files (*)")});
    // The folder must exist; the file may be a new one.
    OpenDialog->setFileMode(QFileDialog::AnyFile);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Choosing an existing file raises no overwrite prompt.
    OpenDialog->setOption(QFileDialog::DontConfirmOverwrite);

    connect(OKBtn, &QPushButton::clicked, this, [this] { CloseWith(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
    connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
    connect(edtPSTFile, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    connect(edtDisplayName, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    // Both radio buttons share this parent and so are mutually exclusive, and each switch toggles
    // rbNewPST, so this one signal covers a change in either direction.
    connect(rbNewPST, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    connect(lstPSTFiles, &QListWidget::itemSelectionChanged, this, [this] { UpdateControls(); });

    // Centring runs after setFixedSize, so it uses the final size.
    CenterOnScreen();
}

// Stores and the list are rebuilt together, so row n of lstPSTFiles always belongs to Stores[n].
void TNewMailboxPSTDlg::SetStores(TPSTStoreList stores) {
    Stores = std::move(stores);
    lstPSTFiles->clear();
    for (const TPSTStore& store : Stores)
        lstPSTFiles->addItem(ToQString(store.DisplayName));
}

const TPSTStore* TNewMailboxPSTDlg::SelectedStore() const {
    const int row = lstPSTFiles->currentRow();
    // A current row can exist without being selected, and an empty list gives -1, so both the
    // range and the selection are checked. With three stores and row 2 selected, the result is
    // &Stores[2].
    if (row < 0 || row >= static_cast<int>(Stores.size()) || !lstPSTFiles->item(row)->isSelected())
        return nullptr;
    return &Stores[static_cast<std::size_t>(row)];
}

void TNewMailboxPSTDlg::showEvent(QShowEvent* event) {
    // Captions and enabled states are set before the base show, and they are reloaded on every
    // show.
    FormShow();
    TParentedForm::showEvent(event);
}

void TNewMailboxPSTDlg::FormShow() {
    setWindowTitle(ResText(IDS_MBX_ADD_CAPTION));
    rbNewPST->setText(ResText(IDS_MBX_NEW_PST));
    txtLocation->setText(ResText(IDS_MBX_LOCATION));
    txtNameofMailbox->setText(ResText(IDS_MBX_NAME_OF_MAILBOX));
    rbExistingPST->setText(ResText(IDS_MBX_EXISTING_PST));
    txtUseExistingNote->setText(ResText(IDS_MBX_EXISTING_NOTE));
    OKBtn->setText(ResText(IDS_OK));
    CancelBtn->setText(ResText(IDS_CANCEL));
    UpdateControls();
}

void TNewMailboxPSTDlg::UpdateControls() {
    if (rbNewPST->isChecked()) {
        EnableControls(gbNewPST, true);
        EnableControls(gbExistingPST, false, {gbExistingPST, rbExistingPST});
        // OK needs both a path and a name. For example, "a.pst" with an empty name keeps OK
        // disabled. Whether the file exists is not checked here.
        OKBtn->setEnabled(!edtPSTFile->text().isEmpty() && !edtDisplayName->text().isEmpty());
    } else {
        EnableControls(gbNewPST, false, {gbNewPST, rbNewPST});
        EnableControls(gbExistingPST, true);
        // On the existing-store side, OK needs a selected row that is backed by a store.
        OKBtn->setEnabled(SelectedStore() != nullptr);
    }
}

void TNewMailboxPSTDlg::btnBrowseClick() {
    const QFileInfo current(edtPSTFile->text());
    // The folder of the typed path is used only on the first browse, and only if the text is
    // non-empty and that folder exists. For example, "C:/Mail/a.pst" with C:/Mail present opens
    // the dialog in C:/Mail. After that, the dialog keeps its own last directory.
    if (!initialDirectorySet_ && !edtPSTFile->text().isEmpty() && current.dir().exists()) {
        OpenDialog->setDirectory(current.dir());
        initialDirectorySet_ = true;
    }
    OpenDialog->selectFile(current.fileName());
    // Cancel leaves the typed path unchanged.
    if (OpenDialog->exec() != QDialog::Accepted) return;
    const QStringList chosen = OpenDialog->selectedFiles();
    // The new text fires textChanged, which runs UpdateControls and so re-evaluates OK.
    if (!chosen.isEmpty()) edtPSTFile->setText(QFileInfo(chosen.first()).absoluteFilePath());
}

}  // namespace fernlink
