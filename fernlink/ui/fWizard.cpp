/*
 * Builds a fixed-size setup wizard with a left column and a PageControl stack. The left column
 * holds the logo, the product texts and a clickable web address. The stack holds four pages:
 * welcome, server account, personal-folders file and finished. Every control is built once in the
 * constructor. ShowWizardPage fills the captions from resources each time it is called, reflows
 * the wrapped labels and runs a page's show handler only when that page is entered. btnNextClick
 * checks the current page before moving on, or closes with mrOk on the last page. ApplyWizard
 * afterwards reads the controls and either creates a mailbox store or maps the chosen unmapped
 * store to the account, returning its entry ID on success.
 */
#include "fernlink/ui/fWizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <algorithm>
#include <initializer_list>

#include "fernlink/resources/uPluginVersion.h"
#include "fernlink/resources/uResourceData.h"
#include "fernlink/resources/uResourceStrings.h"
#include "fernlink/ui/fAbout.h"
#include "fernlink/ui/uClickLabel.h"
#include "fernlink/ui/uConnectionTest.h"
#include "fernlink/ui/uEnableControls.h"
#include "fernlink/ui/uOwnerHandle.h"
#include "fernlink/ui/uUpDown.h"
#include "platform/win/message_box.h"

namespace fernlink {

namespace {

QString Res(int id) {
    // Converts with the explicit length, so the resource text needs no terminator.
    const std::string_view text = LoadResString(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Text(const QLineEdit* edit) {
    return edit->text().toStdString();
}

// The maker's legal notice, in the two lines of the left column.
constexpr const char* kCopyright = "\xC2\xA9 2026 Tarnwell Software";
constexpr const char* kRightsReserved = "All rights reserved.";

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, int width = 0,
                  int height = 0) {
    auto* label = new QLabel(parent);  // children belong to their page
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(width > 0);
    label->move(left, top);
    label->setProperty("designedTop", top);
    if (width > 0) label->resize(width, std::max(height, 1));
    label->setMinimumHeight(height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A word-wrapped label takes the height its text needs at its width, at least the designed one.
void FitHeight(QLabel* label) {
    // heightForWidth gives the height the wrapped text needs at the current width. The max keeps a
    // short text from shrinking below the designed height.
    label->resize(label->width(),
                  std::max(label->minimumHeight(), label->heightForWidth(label->width())));
}

// Word-wrapped labels stacked on a page keep their designed tops while the font is the one they
// were designed for; a font with larger letters wraps into more lines, and then each label moves
// down below the one before instead of writing over it.
void FlowLabels(std::initializer_list<QLabel*> labels) {
    constexpr int kGap = 6;
    int bottom = 0;
    for (QLabel* label : labels) {
        FitHeight(label);
        const int designedTop = label->property("designedTop").toInt();
        // The first label keeps its designed top. Each later label sits at its designed top or 6
        // pixels below the previous label, whichever is lower. A label at top 16 that grows to 30
        // pixels has bottom() 45, so bottom is 46 and a label designed at 48 moves to max(48, 52)
        // = 52.
        label->move(label->x(), std::max(designedTop, bottom == 0 ? 0 : bottom + kGap));
        bottom = label->geometry().bottom() + 1;
    }
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, int left, int top, int width) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(left, top, width, 21);
    return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* name, int left, int top, int width,
                        int height) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, top, width, height);
    // Without auto-default, a focused button does not take over Enter, so btnNext stays the
    // dialog's default button.
    button->setAutoDefault(false);
    return button;
}

QWidget* MakePage(QStackedWidget* pages, const char* name) {
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    // Pages get stack indexes in build order (welcome 0, server 1, file 2, finished 3).
    // ShowWizardPage and btnNextClick rely on these indexes.
    pages->addWidget(page);  // the page control takes it
    return page;
}

// The product logo: the plug-in's icon in its largest size, centred on a white band.
QPixmap Logo(QSize size) {
    QPixmap logo(size);
    // The pixmap starts transparent, so a missing or unreadable icon leaves an empty logo rather
    // than garbage.
    logo.fill(Qt::transparent);
    const auto bytes = LoadResData("VeskLogoIcon");
    QPixmap icon;
    if (!bytes.empty() && icon.loadFromData(bytes.data(), static_cast<uint>(bytes.size()), "ICO")) {
        QPainter painter(&logo);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The drawn side is capped at 48 and centred. For Image1's 232×73 box this gives 48×48 at
        // (92, 12).
        const int side = std::min(size.height(), 48);  // the icon's largest image, unscaled
        const QRect target((size.width() - side) / 2, (size.height() - side) / 2, side, side);
        painter.drawPixmap(target, icon);
    }
    return logo;
}

// The override cursor while the wizard waits for the server.
class TWaitCursor {
public:
    // The override cursor is restored when the object leaves scope, including by an exception.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

// Build order matters: the left column, then PageControl and its four pages, then the buttons, tab
// order, logo and focus. No caption is set here; ShowWizardPage fills them all.
TdlgWizard::TdlgWizard(QWidget* parentWnd) : TParentedForm(parentWnd) {
    setObjectName(QStringLiteral("dlgWizard"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(667, 355);  // not scaled
    setSizeGripEnabled(false);

    BuildLeftColumn();

    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setGeometry(240, 8, 417, 297);
    // The page stack takes no focus, so tabbing moves between the controls on its pages and the
    // buttons.
    PageControl->setFocusPolicy(Qt::NoFocus);
    BuildWelcomePage();
    BuildIMAPPage();
    BuildPSTPage();
    BuildFinishedPage();

    btnPrevious = MakeButton(this, "btnPrevious", 398, 324, 75, 25);
    btnNext = MakeButton(this, "btnNext", 479, 324, 75, 25);
    btnNext->setDefault(true);
    btnCancel = MakeButton(this, "btnCancel", 583, 324, 75, 25);
    connect(btnPrevious, &QPushButton::clicked, this, [this] { btnPreviousClick(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    // Cancel closes the dialog with mrCancel. Only Next on the last page closes with mrOk.
    connect(btnCancel, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });

    // Next comes first in the tab order and holds the focus.
    setTabOrder(btnNext, btnCancel);
    setTabOrder(btnCancel, btnPrevious);
    FormCreate();
    CenterOnScreen();
}

void TdlgWizard::BuildLeftColumn() {
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 8, 232, 73);
    Image1->setAlignment(Qt::AlignCenter);

    QFont heading(QStringLiteral("MS Sans Serif"), 10);
    heading.setBold(true);
    // Centred labels span the full 232-pixel column and take the height their font suggests.
    auto centred = [this](const char* name, int top) {
        QLabel* label = MakeLabel(this, name, 0, top);
        label->resize(232, label->sizeHint().height());
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        return label;
    };
    txtProductName = centred("txtProductName", 96);
    txtProductName->setFont(heading);
    txtVersion = centred("txtVersion", 112);
    txtVersion->setFont(heading);
    txtCopyright = centred("txtCopyright", 144);
    Label6 = centred("Label6", 160);

    // Clicking the web address calls lblURLClick.
    auto* url = new TClickLabel(this, [this] { lblURLClick(); });
    url->setObjectName(QStringLiteral("lblURL"));
    url->setGeometry(0, 176, 232, 16);
    url->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    url->setCursor(Qt::PointingHandCursor);
    QFont underlined = url->font();
    underlined.setUnderline(true);
    url->setFont(underlined);
    QPalette blue = url->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    url->setPalette(blue);
    lblURL = url;

    // Bevel1 is a right line in its 10-pixel box, Bevel2 a bottom line in its own.
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::VLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    // Each bevel is a 2-pixel line at the far edge of its 10-pixel box. Bevel1 spans x 232–233
    // beside the pages; Bevel2 spans y 312–313 above the buttons.
    Bevel1->setGeometry(224 + 10 - 2, 0, 2, 313 - 8);
    Bevel2 = new QFrame(this);
    Bevel2->setObjectName(QStringLiteral("Bevel2"));
    Bevel2->setFrameShape(QFrame::HLine);
    Bevel2->setFrameShadow(QFrame::Sunken);
    Bevel2->setGeometry(0, 304 + 10 - 2, 665, 2);
}

void TdlgWizard::BuildWelcomePage() {
    tabWelcome = MakePage(PageControl, "tabWelcome");
    txtWelcomeThankYou = MakeLabel(tabWelcome, "txtWelcomeThankYou", 0, 16, 409, 0);
    txtThisWizard = MakeLabel(tabWelcome, "txtThisWizard", 0, 48, 385, 41);
    txtTheWizardWillPrompt = MakeLabel(tabWelcome, "txtTheWizardWillPrompt", 0, 96, 409, 0);
    txtNumber1 = MakeLabel(tabWelcome, "txtNumber1", 0, 120, 409, 0);
    txtNumber2 = MakeLabel(tabWelcome, "txtNumber2", 0, 144, 409, 41);
    txtIfyoudonotknow = MakeLabel(tabWelcome, "txtIfyoudonotknow", 0, 192, 409, 44);
    txtWelcomeNext = MakeLabel(tabWelcome, "txtWelcomeNext", 0, 240, 409, 0);
}

void TdlgWizard::BuildIMAPPage() {
    tabIMAP = MakePage(PageControl, "tabIMAP");
    txtPleaseSpecify = MakeLabel(tabIMAP, "txtPleaseSpecify", 0, 16, 409, 0);
    txtHostName = MakeLabel(tabIMAP, "txtHostName", 64, 82);
    txtPort = MakeLabel(tabIMAP, "txtPort", 64, 106);
    txtLogin = MakeLabel(tabIMAP, "txtLogin", 64, 154);
    txtPassword = MakeLabel(tabIMAP, "txtPassword", 64, 178);

    edtAddress = MakeEdit(tabIMAP, "edtAddress", 144, 80, 177);
    edtPort = MakeEdit(tabIMAP, "edtPort", 144, 104, 49);
    edtPort->setText(QStringLiteral("143"));
    // The edit and the up-down both start at 143. The up-down is bounded by PortMin and PortMax,
    // and its position is the port the wizard uses.
    udPort = new TUpDown(tabIMAP, edtPort, TUpDown::PortMin, TUpDown::PortMax, 143);
    udPort->setObjectName(QStringLiteral("udPort"));
    edtMailbox = MakeEdit(tabIMAP, "edtMailbox", 144, 152, 177);
    edtPassword = MakeEdit(tabIMAP, "edtPassword", 144, 176, 177);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // "*"

    chkRememberPassword = new QCheckBox(tabIMAP);
    chkRememberPassword->setObjectName(QStringLiteral("chkRememberPassword"));
    chkRememberPassword->move(144, 200);
    // Remembering the password is on by default.
    chkRememberPassword->setChecked(true);

    btnPingServer = MakeButton(tabIMAP, "btnPingServer", 176, 232, 147, 25);

    // Only the address and login gate the test button; the port and password do not.
    connect(edtAddress, &QLineEdit::textChanged, this, [this] { UpdateTestButton(); });
    connect(edtMailbox, &QLineEdit::textChanged, this, [this] { UpdateTestButton(); });
    connect(btnPingServer, &QPushButton::clicked, this, [this] { btnPingServerClick(); });

    setTabOrder(edtAddress, edtPort);
    setTabOrder(edtPort, edtMailbox);
    setTabOrder(edtMailbox, edtPassword);
    setTabOrder(edtPassword, chkRememberPassword);
    setTabOrder(chkRememberPassword, btnPingServer);
}

void TdlgWizard::BuildPSTPage() {
    tabPST = MakePage(PageControl, "tabPST");
    txtSpecifyThePSTFile = MakeLabel(tabPST, "txtSpecifyThePSTFile", 0, 16, 393, 41);
    rbAddNewPst = new QRadioButton(tabPST);
    rbAddNewPst->setObjectName(QStringLiteral("rbAddNewPst"));
    rbAddNewPst->move(16, 56);
    // Creating a new file is the default choice. tabPSTShow switches to an existing store when any
    // unmapped one is listed.
    rbAddNewPst->setChecked(true);
    rbUseExistingPST = new QRadioButton(tabPST);
    rbUseExistingPST->setObjectName(QStringLiteral("rbUseExistingPST"));
    rbUseExistingPST->move(16, 80);
    lstPSTs = new QListWidget(tabPST);
    lstPSTs->setObjectName(QStringLiteral("lstPSTs"));
    lstPSTs->setGeometry(32, 104, 297, 97);

    // Each click re-enables or disables the list to match the choice of existing store.
    connect(rbAddNewPst, &QRadioButton::clicked, this, [this] { UpdatePSTList(); });
    connect(rbUseExistingPST, &QRadioButton::clicked, this, [this] { UpdatePSTList(); });
    connect(lstPSTs, &QListWidget::itemClicked, this, [this] { UpdatePSTList(); });
}

void TdlgWizard::BuildFinishedPage() {
    tabFinished = MakePage(PageControl, "tabFinished");
    txtLumoraConnectorFinished = MakeLabel(tabFinished, "txtLumoraConnectorFinished", 0, 16, 409);
    txtClickFinish = MakeLabel(tabFinished, "txtClickFinish", 0, 40, 409);
    txtTip = MakeLabel(tabFinished, "txtTip", 0, 80, 409, 41);
    txtToolsMessage = MakeLabel(tabFinished, "txtToolsMessage", 0, 120, 409, 41);
}

void TdlgWizard::FormCreate() {
    // The logo is drawn at Image1's size, so it is centred in that box.
    Image1->setPixmap(Logo(Image1->size()));
    btnNext->setFocus();
}

void TdlgWizard::ShowWizardPage(int index) {
    // Each case fills only the captions of that page. The same index numbering as the page stack
    // is used.
    switch (index) {
        case 0:
            setWindowTitle(Res(IDS_WIZARD_CAPTION));
            txtWelcomeThankYou->setText(Res(IDS_WIZARD_THANK_YOU));
            txtThisWizard->setText(Res(IDS_WIZARD_THIS_WIZARD));
            txtTheWizardWillPrompt->setText(Res(IDS_WIZARD_WILL_PROMPT));
            txtNumber1->setText(Res(IDS_WIZARD_NUMBER1));
            txtNumber2->setText(Res(IDS_WIZARD_NUMBER2));
            txtIfyoudonotknow->setText(Res(IDS_WIZARD_IF_YOU_DO_NOT_KNOW));
            txtWelcomeNext->setText(Res(IDS_WIZARD_WELCOME_NEXT));
            FlowLabels({txtWelcomeThankYou, txtThisWizard, txtTheWizardWillPrompt, txtNumber1,
                        txtNumber2, txtIfyoudonotknow, txtWelcomeNext});
            break;
        case 1:
            txtPleaseSpecify->setText(Res(IDS_WIZARD_PLEASE_SPECIFY));
            // The prompt may wrap into more lines than designed; FitHeight grows it to fit.
            FitHeight(txtPleaseSpecify);
            txtHostName->setText(Res(IDS_HOSTNAME));
            txtPort->setText(Res(IDS_PORT));
            txtLogin->setText(Res(IDS_LOGIN));
            txtPassword->setText(Res(IDS_PASSWORD));
            // Unwrapped labels and buttons are resized to their new text so a longer translation
            // is not cut off.
            for (QLabel* label : {txtHostName, txtPort, txtLogin, txtPassword})
                label->adjustSize();
            chkRememberPassword->setText(Res(IDS_REMEMBER_PASSWORD));
            chkRememberPassword->adjustSize();
            btnPingServer->setText(Res(IDS_TEST_CONNECTION));
            break;
        case 2:
            txtSpecifyThePSTFile->setText(Res(IDS_WIZARD_SPECIFY_PST));
            FitHeight(txtSpecifyThePSTFile);
            rbAddNewPst->setText(Res(IDS_WIZARD_ADD_NEW_PST));
            rbUseExistingPST->setText(Res(IDS_WIZARD_USE_EXISTING_PST));
            rbAddNewPst->adjustSize();
            rbUseExistingPST->adjustSize();
            break;
        case 3:
            txtLumoraConnectorFinished->setText(Res(IDS_WIZARD_FINISHED));
            txtClickFinish->setText(Res(IDS_WIZARD_CLICK_FINISH));
            txtTip->setText(Res(IDS_WIZARD_TIP));
            txtToolsMessage->setText(Res(IDS_WIZARD_TOOLS_MESSAGE));
            FlowLabels({txtLumoraConnectorFinished, txtClickFinish, txtTip, txtToolsMessage});
            break;
        default:
            break;
    }

    // Next reads Finish on LastPage and keeps a ">" suffix on the others.
    btnNext->setText(index < LastPage ? Res(IDS_NEXT) + QStringLiteral(" >") : Res(IDS_FINISH));
    btnPrevious->setText(QStringLiteral("< ") + Res(IDS_PREVIOUS));
    // Previous is disabled on the first page.
    btnPrevious->setEnabled(index > 0);
    btnNext->setEnabled(true);
    btnCancel->setText(Res(IDS_CANCEL));

    // The shared captions and the left column are refreshed on every call, whatever the index.
    txtProductName->setText(QStringLiteral("Corvane GroupWare"));
    txtVersion->setText(QStringLiteral("Version ") +
                        QString::fromUtf8(PluginVersion.data(), PluginVersion.size()));
    txtCopyright->setText(QString::fromUtf8(kCopyright));
    Label6->setText(QString::fromUtf8(kRightsReserved));
    lblURL->setText(Res(IDS_WEB_ADDRESS));

    // An index outside 0..LastPage still refreshes the captions but leaves the current page
    // unchanged.
    if (index < 0 || index > LastPage) return;
    // A page counts as entered when the index changes or the stack is not yet visible, which
    // covers the first call before the dialog shows. Re-showing the visible current page skips its
    // show handler.
    const bool entering = PageControl->currentIndex() != index || !PageControl->isVisible();
    PageControl->setCurrentIndex(index);
    if (!entering) return;
    if (index == 1) tabIMAPShow();
    if (index == 2) tabPSTShow();
}

void TdlgWizard::UpdateTestButton() {
    // Testing needs both an address and a login.
    btnPingServer->setEnabled(!edtAddress->text().isEmpty() && !edtMailbox->text().isEmpty());
}

void TdlgWizard::UpdatePSTList() {
    EnableControls(lstPSTs, rbUseExistingPST->isChecked());
}

void TdlgWizard::ShowError(int textId) {
    (void)win::MessageBox(OwnerHandleOf(this), LoadResString(textId), "Corvane GroupWare",
                          win::MB_OK | win::MB_ICONERROR);
}

void TdlgWizard::btnNextClick() {
    const int index = PageControl->currentIndex();
    QWidget* page = PageControl->currentWidget();
    // The server page needs an address and a login before Next moves on.
    if (page == tabIMAP && (edtAddress->text().isEmpty() || edtMailbox->text().isEmpty())) {
        ShowError(IDS_WIZARD_NEED_SERVER);
        return;
    }
    // With the existing-store option, a listed store must be selected.
    if (page == tabPST && rbUseExistingPST->isChecked() && lstPSTs->currentRow() < 0) {
        ShowError(IDS_WIZARD_NEED_PST);
        return;
    }
    // On the last page Next is Finish and closes the dialog with mrOk.
    if (index >= LastPage) {
        CloseWith(mrOk);
        return;
    }
    ShowWizardPage(index + 1);
}

void TdlgWizard::btnPreviousClick() {
    const int index = PageControl->currentIndex();
    if (index > 0) ShowWizardPage(index - 1);
}

void TdlgWizard::btnPingServerClick() {
    TConnectionTestResult result;
    {
        // The wait cursor is scoped to the test only, so the normal cursor is back before the
        // result is shown.
        TWaitCursor wait;
        result =
            TestServerConnection(Text(edtAddress), static_cast<std::uint16_t>(udPort->Position()),
                                 Text(edtMailbox), Text(edtPassword));
    }
    ShowConnectionTestResult(this, result, " ");
}

void TdlgWizard::tabIMAPShow() {
    UpdateTestButton();
}

void TdlgWizard::tabPSTShow() {
    // The list's enabled state is brought up to date on every entry, before the early return.
    UpdatePSTList();
    // The stores are read once; later visits keep the list and its selection. Without a session
    // the list stays empty and the new-file option stays chosen.
    if (lstPSTs->count() > 0) return;
    stores_.clear();
    if (Session) (void)ListPSTStores(Session.get(), stores_, PST_KIND_UNMAPPED);
    for (const TPSTStore& store : stores_)
        lstPSTs->addItem(QString::fromStdString(store.DisplayName));
    if (!stores_.empty()) {
        rbUseExistingPST->setChecked(true);
        UpdatePSTList();
    }
}

TStoreSetupResult TdlgWizard::ApplyWizard(std::string& storeEntryId) {
    // The entry ID is cleared first, so a failed setup hands back an empty one.
    storeEntryId.clear();
    const TStoreAccount account =
        AccountToStore(Text(edtAddress), udPort->Position(), Text(edtMailbox), Text(edtPassword),
                       chkRememberPassword->isChecked());
    TStoreSetupResult result;
    if (rbAddNewPst->isChecked()) {
        result = CreateMailboxStore(Session.get(), account);
    } else {
        // A row out of range of stores_ (none selected) passes an empty entry ID to
        // MapStoreToAccount.
        const int row = lstPSTs->currentRow();
        const std::string chosen =
            row >= 0 && row < static_cast<int>(stores_.size()) ? stores_[row].EntryID : "";
        result = MapStoreToAccount(Session.get(), chosen, account);
    }
    if (result.Succeeded()) storeEntryId = result.EntryID;
    return result;
}

void TdlgWizard::lblURLClick() {
    // The web address opened is the same resource text shown on lblURL.
    OpenWebAddress(Res(IDS_WEB_ADDRESS), this);
}

}  // namespace fernlink
