#pragma once

#include <QLabel>
#include <functional>

#include "fernlink/ui/uParentedWnd.h"

class QPushButton;

namespace fernlink {

// Opens a web address in the user's browser (the shell's "open"); the owner window for any UI.
using TOpenUrl = std::function<void(const QString& address, QWidget* owner)>;

// Opens the web address the way the about box does (TAboutDlg::SetOpenUrl chooses how).
void OpenWebAddress(const QString& address, QWidget* owner);

// The about box: the splash picture ("Splash.bmp" beside the plug-in's module), the maker's web
// address, the plug-in version and OK. Components keep their designer names.
class TAboutDlg : public TParentedForm {
public:
    explicit TAboutDlg(QWidget* parentWnd);

    QLabel* bmpLogo;
    QLabel* lblURL;
    QLabel* txtVersion;
    QPushButton* OKBtn;

    // How the web address is opened; the desktop's URL handler unless replaced (tests do).
    static void SetOpenUrl(TOpenUrl open);

    void lblURLClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
};

}  // namespace fernlink
