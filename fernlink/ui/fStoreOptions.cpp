/*
 * Implements the property page for a store's server account: host, port, login, password, the
 * remember-password flag and whether the store is mapped. On each show, FormShow loads the
 * captions and gets the store through TakeStore. It disables everything unless the store's
 * provider is personal folders, then reads the account from the root folder's properties. Edits
 * mark the page modified, except while values are being loaded. Apply writes the account back to
 * the root folder and, when the store is mapped and a Session exists, registers the store's entry
 * ID as mapped. The test button probes the server with the typed values without saving anything.
 */
#include "fernlink/ui/fStoreOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdint>

#include "fernlink/resources/uResourceStrings.h"
#include "fernlink/store/uPSTStores.h"
#include "fernlink/store/uPSTStoresMapped.h"
#include "fernlink/store/uStoreSetup.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/ui/uConnectionTest.h"
#include "fernlink/ui/uEnableControls.h"
#include "fernlink/ui/uUpDown.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"

namespace fernlink {

using namespace mapi;

namespace {

// The resource bytes are decoded as UTF-8 with an explicit length, so no terminator is needed.
QString Res(int id) {
    const std::string_view text = LoadResString(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Labels are only positioned here; FormShow sizes each one after setting its text.
QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top) {
    auto* label = new QLabel(parent);  // children belong to the page
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, int left, int top, int width) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(left, top, width, 21);
    return edit;
}

// Whether the store is kept by the personal-folders provider; false without a store or without
// the property.
bool IsPersonalFolders(IMsgStore* store) {
    if (!store) return false;
    PropValue value;
    // Both the result and the returned tag are checked, so only a value of the requested property
    // is read.
    if (HrGetOneProp(store, PR_MDB_PROVIDER, value) != S_OK || value.tag != PR_MDB_PROVIDER)
        return false;
    const Binary* bytes = value.As<Binary>();
    // The provider bytes must match MSPST_UID_PROVIDER in both length and content.
    return bytes && bytes->size() == MSPST_UID_PROVIDER.size() &&
           std::equal(bytes->begin(), bytes->end(), MSPST_UID_PROVIDER.begin());
}

std::string Text(const QLineEdit* edit) {
    return edit->text().toStdString();
}

}  // namespace

TStoreOptionsPage::TStoreOptionsPage(QWidget* parent) : TPropPage(parent) {
    setObjectName(QStringLiteral("StoreOptionsPage"));
    resize(392, 242);
    setWindowTitle(Res(IDS_STORE_OPTIONS_CAPTION));

    chbMap = new QCheckBox(this);
    chbMap->setObjectName(QStringLiteral("chbMap"));
    chbMap->setGeometry(8, 8, 385, 25);
    txtHostname = MakeLabel(this, "txtHostname", 16, 50);
    edtAddress = MakeEdit(this, "edtAddress", 112, 48, 219);
    txtPort = MakeLabel(this, "txtPort", 16, 74);
    edtPort = MakeEdit(this, "edtPort", 112, 72, 49);
    edtPort->setText(QStringLiteral("143"));
    // The edit text and the up-down both start at 143, so they agree before any account is read.
    udPort = new TUpDown(this, edtPort, TUpDown::PortMin, TUpDown::PortMax, 143);
    udPort->setObjectName(QStringLiteral("udPort"));
    txtLogin = MakeLabel(this, "txtLogin", 16, 122);
    edtMailbox = MakeEdit(this, "edtMailbox", 112, 120, 219);
    txtPassword = MakeLabel(this, "txtPassword", 16, 146);
    edtPassword = MakeEdit(this, "edtPassword", 112, 144, 219);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // "*"
    chkRememberPassword = new QCheckBox(this);
    chkRememberPassword->setObjectName(QStringLiteral("chkRememberPassword"));
    chkRememberPassword->setGeometry(112, 168, 219, 17);
    chkRememberPassword->setChecked(true);
    btnPingServer = new QPushButton(this);
    btnPingServer->setObjectName(QStringLiteral("btnPingServer"));
    btnPingServer->setGeometry(184, 200, 147, 25);
    btnPingServer->setAutoDefault(false);

    // clicked fires only on user action, so setChecked in ReadAccount marks nothing. textChanged
    // does fire on setText, which is why edtChange checks loading_.
    connect(chbMap, &QCheckBox::clicked, this, [this] { chbMapClick(); });
    for (QLineEdit* edit : {edtAddress, edtPort, edtMailbox, edtPassword})
        connect(edit, &QLineEdit::textChanged, this, [this] { edtChange(); });
    connect(chkRememberPassword, &QCheckBox::clicked, this, [this] { edtChange(); });
    connect(btnPingServer, &QPushButton::clicked, this, [this] { btnPingServerClick(); });

    setTabOrder(chbMap, edtAddress);
    setTabOrder(edtAddress, edtPort);
    setTabOrder(edtPort, edtMailbox);
    setTabOrder(edtMailbox, edtPassword);
    setTabOrder(edtPassword, chkRememberPassword);
    setTabOrder(chkRememberPassword, btnPingServer);
}

void TStoreOptionsPage::showEvent(QShowEvent* event) {
    TPropPage::showEvent(event);
    FormShow();
}

com::Ptr<IMsgStore> TStoreOptionsPage::TakeStore() const {
    // A given Store wins over the callback. With neither, the result is empty, so FormShow
    // disables every control and Apply does nothing.
    if (Store) return Store;
    return OpenTargetStore ? OpenTargetStore() : com::Ptr<IMsgStore>();
}

void TStoreOptionsPage::FormShow() {
    // This stays true while ReadAccount fills the edits, so their textChanged signals do not set
    // Modified.
    loading_ = true;
    chbMap->setText(Res(IDS_MAP_THIS_STORE));
    txtHostname->setText(Res(IDS_HOSTNAME));
    txtPort->setText(Res(IDS_PORT));
    txtLogin->setText(Res(IDS_LOGIN));
    txtPassword->setText(Res(IDS_PASSWORD));
    for (QLabel* label : {txtHostname, txtPort, txtLogin, txtPassword})
        label->adjustSize();
    chkRememberPassword->setText(Res(IDS_REMEMBER_PASSWORD));
    btnPingServer->setText(Res(IDS_TEST_CONNECTION));

    const com::Ptr<IMsgStore> store = TakeStore();
    const bool usable = IsPersonalFolders(store.get());
    // First every control follows whether the store is usable; UpdateMapControls then narrows that
    // to the chbMap tick.
    EnableControls(this, usable);
    // The account is read for any store that opens, so a store from another provider still shows
    // its values, with its controls disabled.
    if (store) ReadAccount(store.get());
    if (usable) UpdateMapControls();
    loading_ = false;
    // From here on, Apply may write.
    loaded_ = true;
}

void TStoreOptionsPage::ReadAccount(IMsgStore* store) {
    com::Ptr<IMAPIFolder> root;
    // If the root folder cannot be opened, every control keeps its designed default.
    if (OpenRootFolder(store, MAPI_BEST_ACCESS, root) != S_OK) return;
    const PropTagArray tags{PR_ACCOUNT_MAPPED,
                            PR_ACCOUNT_HOST,
                            PR_ACCOUNT_LOGIN,
                            PR_ACCOUNT_PASSWORD,
                            PR_ACCOUNT_REMEMBER_PASSWORD,
                            PR_ACCOUNT_SSL,
                            PR_ACCOUNT_PORT};
    PropValues values;
    // All seven values must come back; otherwise nothing is read.
    if (com::Failed(root->GetProps(&tags, 0, values)) || values.size() != tags.size()) return;
    // A value that is missing leaves its control as designed.
    auto flag = [&](PropTag tag, QCheckBox* box) {
        if (const PropValue* v = FindProp(values, tag); v && v->As<bool>())
            box->setChecked(*v->As<bool>());
    };
    auto text = [&](PropTag tag, QLineEdit* edit) {
        if (const PropValue* v = FindProp(values, tag); v && v->As<std::string>())
            edit->setText(QString::fromStdString(*v->As<std::string>()));
    };
    flag(PR_ACCOUNT_MAPPED, chbMap);
    text(PR_ACCOUNT_HOST, edtAddress);
    text(PR_ACCOUNT_LOGIN, edtMailbox);
    text(PR_ACCOUNT_PASSWORD, edtPassword);
    flag(PR_ACCOUNT_REMEMBER_PASSWORD, chkRememberPassword);
    if (const PropValue* v = FindProp(values, PR_ACCOUNT_PORT); v && v->As<std::int32_t>())
        udPort->SetPosition(static_cast<std::uint16_t>(*v->As<std::int32_t>()));
}

void TStoreOptionsPage::UpdateMapControls() {
    // Every control except chbMap follows the tick, so an unmapped page still lets the user tick
    // it.
    EnableControls(this, chbMap->isChecked(), {this, chbMap});
}

void TStoreOptionsPage::chbMapClick() {
    UpdateMapControls();
    SetModified(true);
}

void TStoreOptionsPage::edtChange() {
    if (!loading_) SetModified(true);
}

void TStoreOptionsPage::Apply() {
    // A page that was never shown holds empty controls, not the account: writing them would wipe
    // it.
    if (!loaded_) return;
    const com::Ptr<IMsgStore> store = TakeStore();
    if (!store) return;
    TStoreAccount account = AccountToStore(Text(edtAddress), udPort->Position(), Text(edtMailbox),
                                           Text(edtPassword), chkRememberPassword->isChecked());
    account.Mapped = chbMap->isChecked();
    com::Ptr<IMAPIFolder> root;
    // A failed write is not reported; the mapping below still runs.
    if (OpenRootFolder(store.get(), MAPI_BEST_ACCESS, root) == S_OK)
        (void)WriteStoreAccount(root.get(), account);
    // Unticking writes Mapped false to the root folder only; no mapping call is made.
    if (!account.Mapped || !Session) return;
    PropValue id;
    // The entry ID bytes are copied unchanged into a std::string for SetStoreMapped.
    if (HrGetOneProp(store.get(), PR_ENTRYID, id) != S_OK || id.tag != PR_ENTRYID) return;
    const Binary* bytes = id.As<Binary>();
    if (!bytes) return;
    (void)SetStoreMapped(Session.get(), std::string(bytes->begin(), bytes->end()), true,
                         account.Host);
}

void TStoreOptionsPage::btnPingServerClick() {
    TConnectionTestResult result;
    // The wait cursor covers the blocking test and is restored before the result is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    result = TestServerConnection(Text(edtAddress), static_cast<std::uint16_t>(udPort->Position()),
                                  Text(edtMailbox), Text(edtPassword));
    QApplication::restoreOverrideCursor();
    ShowConnectionTestResult(this, result, "\r\n");
}

}  // namespace fernlink
