#pragma once

#include "fernlink/ui/fPropPage.h"
#include "fernlink/ui/uParentedWnd.h"

class QFrame;
class QPushButton;

namespace fernlink {

// The dialog that shows a property page outside a property sheet: the page above a bottom panel
// with OK and Cancel. Components keep their designer names (Panel1, Bevel1, Panel2, OKBtn,
// CancelBtn, pnlPlaceholder).
class TPlaceholderDlg : public TParentedForm {
public:
    explicit TPlaceholderDlg(QWidget* parentWnd);

    QFrame* Panel1;
    QFrame* Bevel1;
    QFrame* Panel2;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QFrame* pnlPlaceholder;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Realign();
};

// Shows `page` in `dialog`: the dialog takes the page's size and caption, and OK applies the page
// (Apply, once). The modal result. The caller keeps both and frees them; the page leaves the
// dialog again when it closes.
TModalResult ShowPageInDialog(TPlaceholderDlg& dialog, TPropPage& page);

}  // namespace fernlink
