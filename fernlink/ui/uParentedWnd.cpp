#include "fernlink/ui/uParentedWnd.h"

#include <QGuiApplication>
#include <QScreen>

namespace fernlink {

TParentedForm::TParentedForm(QWidget* parentWnd)
    : QDialog(parentWnd, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowCloseButtonHint),
      parentWnd_(parentWnd) {
    setWindowModality(parentWnd ? Qt::WindowModal : Qt::ApplicationModal);
}

TModalResult TParentedForm::ShowModal() {
    result_ = mrNone;
    const int code = exec();
    if (result_ != mrNone) return result_;
    return code == QDialog::Accepted ? mrOk : mrCancel;
}

void TParentedForm::CenterOnScreen() {
    QScreen* screen = parentWnd_ ? parentWnd_->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void TParentedForm::CloseWith(TModalResult result) {
    result_ = result;
    done(result == mrOk ? QDialog::Accepted : QDialog::Rejected);
}

}  // namespace fernlink
