/*
 * Builds the delete-mailbox dialog: two radio buttons in a group box, with unmap chosen at the
 * start, and OK and Cancel closing it with mrOk or mrCancel. The widgets are created without text,
 * and FormShow sets every caption each time the dialog is shown.
 */
#include "fernlink/ui/fDeleteMailbox.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "fernlink/ui/uResText.h"

namespace fernlink {

TDeleteMailboxDlg::TDeleteMailboxDlg(QWidget* parentWnd) : TParentedForm(parentWnd) {
    setObjectName(QStringLiteral("DeleteMailboxDlg"));
    setFixedSize(350, 122);

    GroupBox1 = new QGroupBox(this);  // children are owned by their parent widgets
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 8, 329, 73);

    // Radio buttons with the same parent are mutually exclusive by default, so exactly one of the
    // two stays checked.
    rbUnmap = new QRadioButton(GroupBox1);
    rbUnmap->setObjectName(QStringLiteral("rbUnmap"));
    rbUnmap->setGeometry(16, 16, 305, 17);
    rbUnmap->setChecked(true);

    rbRemove = new QRadioButton(GroupBox1);
    rbRemove->setObjectName(QStringLiteral("rbRemove"));
    rbRemove->setGeometry(16, 40, 305, 17);

    OKBtn = new QPushButton(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(183, 92, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] { CloseWith(mrOk); });

    CancelBtn = new QPushButton(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(263, 92, 75, 25);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });

    CenterOnScreen();
}

void TDeleteMailboxDlg::showEvent(QShowEvent* event) {
    // The captions are filled before the base show handler runs, so the dialog appears with its
    // texts already set.
    FormShow();
    TParentedForm::showEvent(event);
}

void TDeleteMailboxDlg::FormShow() {
    setWindowTitle(ResText(IDS_MBX_DELETE_CAPTION));
    rbUnmap->setText(ResText(IDS_MBX_UNMAP));
    rbRemove->setText(ResText(IDS_MBX_REMOVE_PST));
    OKBtn->setText(ResText(IDS_OK));
    CancelBtn->setText(ResText(IDS_CANCEL));
}

}  // namespace fernlink
