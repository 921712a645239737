/*
 * Builds the about dialog by hand. A clickable splash picture and an underlined address label both
 * open the address, and a bold version label and an OK button sit along the bottom. How addresses
 * are opened is one function object shared by the module: SetOpenUrl replaces it and
 * OpenWebAddress calls it, both under one mutex. FormCreate loads the splash from the directory of
 * the module that holds this code, which is found through the address of ModuleAnchor.
 */
#include "fernlink/ui/fAbout.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <mutex>

#include "fernlink/resources/uPluginVersion.h"
#include "fernlink/resources/uResourceStrings.h"
#include "platform/win/module_path.h"

namespace fernlink {

namespace {

QString Res(int id) {
    const std::string_view text = LoadResString(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Any function of this module: its address finds the module's file.
void ModuleAnchor() {}

// Function-local statics are initialized once, on first call, and thread-safely, so the lock and
// the opener exist before any use whatever the order of static initialization.
std::mutex& OpenLock() {
    static std::mutex lock;
    return lock;
}

TOpenUrl& Opener() {
    static TOpenUrl open = [](const QString& address, QWidget*) {
        QDesktopServices::openUrl(QUrl::fromUserInput(address));  // failures are not reported
    };
    return open;
}

// A label that reports clicks.
class TClickLabel : public QLabel {
public:
    TClickLabel(QWidget* parent, std::function<void()> onClick)
        : QLabel(parent), onClick_(std::move(onClick)) {}

protected:
    // Fires only when the left button is released inside the label, so pressing and then dragging
    // off it cancels the click; the base handler runs either way.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            onClick_();
        QLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> onClick_;
};

}  // namespace

void TAboutDlg::SetOpenUrl(TOpenUrl open) {
    std::lock_guard guard(OpenLock());
    Opener() = std::move(open);
}

TAboutDlg::TAboutDlg(QWidget* parentWnd) : TParentedForm(parentWnd) {
    setObjectName(QStringLiteral("AboutDlg"));
    // Dialog border with only the system menu.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(467, 327);

    // The logo and the address label share one handler, so clicking the picture opens the address
    // shown in lblURL.
    bmpLogo = new TClickLabel(this, [this] { lblURLClick(); });  // children of the dialog
    bmpLogo->setObjectName(QStringLiteral("bmpLogo"));
    bmpLogo->setGeometry(0, 0, 468, 287);

    lblURL = new TClickLabel(this, [this] { lblURLClick(); });
    lblURL->setObjectName(QStringLiteral("lblURL"));
    lblURL->move(24, 300);
    lblURL->setCursor(Qt::PointingHandCursor);
    QFont urlFont(QStringLiteral("MS Sans Serif"), 10);
    urlFont.setUnderline(true);
    lblURL->setFont(urlFont);
    QPalette urlPalette = lblURL->palette();
    urlPalette.setColor(QPalette::WindowText, Qt::blue);
    lblURL->setPalette(urlPalette);
    lblURL->setText(Res(IDS_WEB_ADDRESS));
    lblURL->adjustSize();

    txtVersion = new QLabel(this);
    txtVersion->setObjectName(QStringLiteral("txtVersion"));
    txtVersion->move(202, 302);
    QFont bold = txtVersion->font();
    bold.setBold(true);
    txtVersion->setFont(bold);
    txtVersion->setAttribute(Qt::WA_TranslucentBackground);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(366, 296, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] { CloseWith(mrOk); });

    // Runs only after every child exists, because FormCreate writes to txtVersion and bmpLogo.
    FormCreate();
    CenterOnScreen();
}

void TAboutDlg::FormCreate() {
    setWindowTitle(Res(IDS_ABOUT) + QStringLiteral(" Corvane GroupWare"));
    txtVersion->setText(
        Res(IDS_VERSION) + QLatin1Char(' ') +
        QString::fromUtf8(PluginVersion.data(), static_cast<qsizetype>(PluginVersion.size())));
    txtVersion->adjustSize();
    // The picture ships beside the module that holds this code; without it the box still opens.
    const std::filesystem::path module =
        win::ModulePathOf(reinterpret_cast<const void*>(&ModuleAnchor));
    // An empty path means the module's file was not found; the picture is then not tried and the
    // logo label stays empty.
    if (!module.empty()) {
        QPixmap picture;
        if (picture.load(QString::fromStdString((module.parent_path() / "Splash.bmp").string())))
            bmpLogo->setPixmap(picture);
    }
}

void OpenWebAddress(const QString& address, QWidget* owner) {
    TOpenUrl open;
    {
        std::lock_guard guard(OpenLock());
        // The opener is copied under the lock and called outside it, so an opener that takes long,
        // or that itself calls SetOpenUrl, neither holds nor re-locks the non-recursive mutex.
        open = Opener();
    }
    // An empty function, as SetOpenUrl(nullptr) would leave, is skipped instead of throwing
    // std::bad_function_call.
    if (open) open(address, owner);
}

void TAboutDlg::lblURLClick() {
    OpenWebAddress(lblURL->text(), this);
}

void TAboutDlg::keyPressEvent(QKeyEvent* event) {
    // OK is the default and the cancel button: Escape closes with OK too.
    if (event->key() == Qt::Key_Escape) {
        CloseWith(mrOk);
        return;
    }
    TParentedForm::keyPressEvent(event);
}

}  // namespace fernlink
