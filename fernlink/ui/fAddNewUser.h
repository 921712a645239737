#pragma once

#include "fernlink/ui/uParentedWnd.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace fernlink {

// Picks a user to add to a folder's permission list: a sorted, editable list of the server's
// users ("login (full name)"); the identifier is the text up to its first blank.
class TAddNewUserDlg : public TParentedForm {
public:
    explicit TAddNewUserDlg(QWidget* parentWnd);

    QLabel* Label1;
    QComboBox* cbUser;
    QFrame* Bevel1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // The chosen identifier: cbUser's text up to its first blank.
    std::string UserName() const;
};

}  // namespace fernlink
