#pragma once

#include <QDialog>

namespace fernlink {

// Modal results of the plug-in's dialogs, with the values the form library gives them.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

// The base of every modal dialog of the plug-in: the window given at construction owns the
// dialog, which stays above it and is modal to it. Without an owner (nullptr) the dialog is
// modal to the whole application. Free the dialog before its owner.
class TParentedForm : public QDialog {
public:
    explicit TParentedForm(QWidget* parentWnd);

    QWidget* ParentWnd() const { return parentWnd_; }

    // Shows the dialog modally; the button that closed it (mrOk, mrCancel) or mrNone.
    TModalResult ShowModal();

    // Centres the dialog on the screen of its owner (or the primary screen).
    void CenterOnScreen();

    // Closes a modal dialog with `result`.
    void CloseWith(TModalResult result);

private:
    QWidget* parentWnd_;
    TModalResult result_ = mrNone;
};

}  // namespace fernlink
