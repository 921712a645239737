#include "fernlink/ui/fPlaceholder.h"

#include <QFrame>
#include <QPushButton>
#include <QResizeEvent>

#include "fernlink/resources/uResourceStrings.h"

namespace fernlink {

namespace {

QFrame* Panel(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);  // owned by its parent widget
    panel->setObjectName(QLatin1String(name));
    panel->setFrameShape(QFrame::NoFrame);
    return panel;
}

QString Res(int id) {
    const std::string_view text = LoadResString(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TPlaceholderDlg::TPlaceholderDlg(QWidget* parentWnd) : TParentedForm(parentWnd) {
    setObjectName(QStringLiteral("PlaceholderDlg"));
    setSizeGripEnabled(false);

    pnlPlaceholder = Panel(this, "pnlPlaceholder");
    Panel1 = Panel(this, "Panel1");
    Bevel1 = new QFrame(Panel1);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);  // the bottom line of the bevel
    Bevel1->setFrameShadow(QFrame::Sunken);
    Panel2 = Panel(Panel1, "Panel2");

    OKBtn = new QPushButton(QStringLiteral("OK"), Panel2);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(7, 8, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] { CloseWith(mrOk); });

    CancelBtn = new QPushButton(QStringLiteral("Cancel"), Panel2);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(87, 8, 75, 25);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });

    resize(313, 238);
    Realign();
    CenterOnScreen();
}

void TPlaceholderDlg::resizeEvent(QResizeEvent* event) {
    TParentedForm::resizeEvent(event);
    Realign();
}

// The designer's alignment: Panel1 at the bottom (41 high) with Bevel1 across its top (5 high)
// and Panel2 at its right (169 wide); pnlPlaceholder fills the rest.
void TPlaceholderDlg::Realign() {
    const int w = width();
    const int h = height();
    Panel1->setGeometry(0, h - 41, w, 41);
    Bevel1->setGeometry(0, 0, w, 5);
    Panel2->setGeometry(w - 169, 5, 169, 36);
    pnlPlaceholder->setGeometry(0, 0, w, h - 41);
}

TModalResult ShowPageInDialog(TPlaceholderDlg& dialog, TPropPage& page) {
    const QRect area = dialog.pnlPlaceholder->contentsRect();
    dialog.resize(dialog.width() + page.width() - area.width(),
                  dialog.height() - (area.height() - page.height()));
    dialog.CenterOnScreen();

    page.setParent(dialog.pnlPlaceholder, Qt::Widget);
    page.move(0, 0);
    page.show();

    dialog.setWindowTitle(page.windowTitle());
    dialog.OKBtn->setText(Res(IDS_OK));
    dialog.CancelBtn->setText(Res(IDS_CANCEL));

    const TModalResult result = dialog.ShowModal();
    if (result == mrOk) page.Apply();
    // The caller owns the page: take it out of the dialog so that freeing either is safe.
    page.hide();
    page.setParent(nullptr);
    return result;
}

}  // namespace fernlink
