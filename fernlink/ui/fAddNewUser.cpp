/*
 * Builds the add-user dialog with fixed geometry: a prompt, an editable user combo, a separator
 * line, and OK and Cancel buttons that close it with mrOk or mrCancel. The caller fills cbUser
 * before ShowModal and reads UserName afterwards.
 */
#include "fernlink/ui/fAddNewUser.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "fernlink/ui/uResText.h"

namespace fernlink {

TAddNewUserDlg::TAddNewUserDlg(QWidget* parentWnd) : TParentedForm(parentWnd) {
    setObjectName(QStringLiteral("AddNewUserDlg"));
    setFixedSize(313, 113);
    setWindowTitle(ResText(IDS_FOPT_ADD_USER_CAPTION));

    Label1 = new QLabel(ResText(IDS_FOPT_ADD_USER_PROMPT), this);  // owned by the dialog
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 297, 17);

    cbUser = new QComboBox(this);
    cbUser->setObjectName(QStringLiteral("cbUser"));
    cbUser->setGeometry(8, 28, 297, 22);
    cbUser->setEditable(true);
    cbUser->setMaxVisibleItems(10);
    // NoInsert keeps typed text out of the drop-down, so the list holds only the names the caller
    // added.
    cbUser->setInsertPolicy(QComboBox::NoInsert);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 64, 297, 4);

    OKBtn = new QPushButton(ResText(IDS_OK), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(150, 80, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] { CloseWith(mrOk); });

    CancelBtn = new QPushButton(ResText(IDS_CANCEL), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(230, 80, 75, 25);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });

    CenterOnScreen();
}

std::string TAddNewUserDlg::UserName() const {
    const QString text = cbUser->currentText();
    // For "login (full name)" the blank after login gives "login". Text without a blank is taken
    // whole, and text that starts with a blank gives an empty string.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    return ToStdString(blank < 0 ? text : text.left(blank));
}

}  // namespace fernlink
