#pragma once

#include "fernlink/ui/uParentedWnd.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace fernlink {

// Asks how a mailbox goes: unmapped (the store stays in the profile as plain personal folders) or
// removed from the profile (the PST file stays on disk). Components keep their designer names.
class TDeleteMailboxDlg : public TParentedForm {
public:
    explicit TDeleteMailboxDlg(QWidget* parentWnd);

    QGroupBox* GroupBox1;
    QRadioButton* rbUnmap;
    QRadioButton* rbRemove;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
};

}  // namespace fernlink
