#pragma once

#include "fernlink/store/uPSTStores.h"
#include "fernlink/ui/uParentedWnd.h"

class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace fernlink {

// Adds a GroupWare mailbox: either a new PST file (its path and display name) or one of the
// profile's personal-folders stores that is not mapped yet. Components keep their designer names.
class TNewMailboxPSTDlg : public TParentedForm {
public:
    explicit TNewMailboxPSTDlg(QWidget* parentWnd);

    QRadioButton* rbNewPST;
    QGroupBox* gbNewPST;
    QLabel* txtLocation;
    QLineEdit* edtPSTFile;
    QPushButton* btnBrowse;
    QLabel* txtNameofMailbox;
    QLineEdit* edtDisplayName;
    QRadioButton* rbExistingPST;
    QGroupBox* gbExistingPST;
    QLabel* txtUseExistingNote;
    QListWidget* lstPSTFiles;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QFileDialog* OpenDialog;

    // The stores behind the entries of lstPSTFiles, row for row.
    TPSTStoreList Stores;
    // Fills lstPSTFiles with `stores`.
    void SetStores(TPSTStoreList stores);
    // The store of the selected entry of lstPSTFiles, if any.
    const TPSTStore* SelectedStore() const;

    void btnBrowseClick();
    void UpdateControls();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    bool initialDirectorySet_ = false;
};

}  // namespace fernlink
