/*
 * Builds each UI test's surroundings and tears them down again. SetUp opens a host profile in the
 * test's temporary folder, swaps the global message-box provider for a scripted one, loads the
 * IMAP library, and shows an explorer widget attached to a window handle. TearDown finalises IMAP,
 * drops the widget, restores the previous provider and releases the host. The store helpers return
 * entry identifiers as byte strings, and OpenStore, ReadAccount and WriteAccount take those
 * strings back. NoDialogGuard watches for modal dialogs with a zero-interval timer for as long as
 * it lives.
 */
#include "tests/fernlink/ui/setup_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "fernlink/imap/uIMAPLibrary.h"
#include "fernlink/imap/uIMAPSession.h"
#include "fernlink/ui/fWizardRun.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/session/service_kinds.h"
#include "platform/mapi/tags.h"
#include "platform/win/gui/window_bridge.h"
#include "platform/win/registry.h"
#include "tests/support/test_paths.h"

namespace fernlink::test {

using namespace mapi;

namespace {

// Hands the entry identifier's raw bytes, kept in a std::string by these helpers, over as a
// pointer and a length.
EntryIdRef Ref(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace

void SetupFixture::SetUp() {
    host_ = std::make_unique<outlook::Host>(dir_ / "desktop");
    // An ASSERT in SetUp stops the test before any helper touches a profile that did not open.
    ASSERT_TRUE(host_->OpenProfile("Outlook").ok());
    boxes_ = std::make_shared<win::ScriptedMessageBoxes>();
    // The provider that was active is kept so that TearDown can put it back.
    previousBoxes_ = win::SetMessageBoxProvider(boxes_);
    // The library is looked for in the folder of the built library file, and the ASSERT after the
    // call stops the test if it did not load.
    InitializeIMAP(fl::test::BuiltLibrary(kIMAPLibraryFileName).parent_path());
    ASSERT_NE(IMAPLibrary(), nullptr);
    explorer_ = std::make_unique<QWidget>();
    explorer_->setWindowTitle(QStringLiteral("Inbox - Microsoft Outlook"));
    explorer_->resize(800, 600);
    // This handle is the owner passed to RunSetupWizard, and tests compare message-box owners
    // against it.
    explorerWindow_ = win::gui::Attach(explorer_.get(), "rctrl_renwnd32");
    explorer_->show();
}

void SetupFixture::TearDown() {
    FinalizeIMAP();
    explorer_.reset();
    win::SetMessageBoxProvider(previousBoxes_);
    host_.reset();
    // The server log is printed only for a failing test that started a server.
    if (HasFailure() && server_) std::cerr << "gwserver log:\n" << server_->Log();
}

void SetupFixture::StartServer(bool tls) {
    server_ = std::make_unique<gw::test::GwServerProcess>();
    // Every test logs in as this one user, so "secret" is the only password that authenticates.
    server_->AddUser("alice", "secret", "Alice Example", "example.com");
    server_->Start(tls);
}

// A missing key and a missing value both read as "<missing>".
std::string SetupFixture::SkipWizard() {
    auto key = win::RegKey::Open(win::HKEY_CURRENT_USER, kSkipWizardKey, win::KEY_READ);
    if (!key.ok()) return "<missing>";
    auto value = key.value().QueryString(kSkipWizardValue);
    return value.ok() ? value.value() : "<missing>";
}

// Create opens the key or makes it. For nullptr the result of DeleteValue is discarded, so
// removing a value that is absent does not fail the test.
void SetupFixture::SetSkipWizard(const char* value) {
    auto key = win::RegKey::Create(win::HKEY_CURRENT_USER, kSkipWizardKey, win::KEY_ALL_ACCESS);
    ASSERT_TRUE(key.ok());
    if (value)
        ASSERT_EQ(key.value().SetString(kSkipWizardValue, value), win::ERROR_SUCCESS);
    else
        (void)key.value().DeleteValue(kSkipWizardValue);
}

// The new store is found again by display name in the listing. If two stores share a name the
// first one listed wins; if none matches, the test fails and an empty string comes back.
std::string SetupFixture::AddStore(const std::string& name) {
    EXPECT_TRUE(host_->AddStore(name).ok());
    std::vector<outlook::StoreInfo> stores;
    EXPECT_TRUE(host_->ListStores(stores).ok());
    for (const auto& store : stores)
        if (store.name == name) return {store.entryId.begin(), store.entryId.end()};
    ADD_FAILURE() << "no store " << name;
    return {};
}

// Adds a message service of the other kind and takes PR_SERVICE_UID from the last row of the
// service table as that service. It configures the service with other.db in the temporary folder
// and the given display name, then finds the store's entry identifier by that name.
std::string SetupFixture::AddOtherStore(const std::string& name) {
    IMAPISession* session = host_->Session().get();
    com::Ptr<IMsgServiceAdmin> admin;
    EXPECT_EQ(session->AdminServices(0, admin), S_OK);
    EXPECT_EQ(admin->CreateMsgService(session::kOtherStoreService, name, 0, 0), S_OK);
    com::Ptr<IMAPITable> table;
    EXPECT_EQ(admin->GetMsgServiceTable(0, table), S_OK);
    const PropTagArray columns{PR_SERVICE_UID};
    RowSet rows;
    EXPECT_EQ(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows), S_OK);
    MAPIUID uid{};
    const Binary& bytes = *rows.back()[0].As<Binary>();
    std::copy(bytes.begin(), bytes.end(), uid.begin());
    EXPECT_EQ(admin->ConfigureMsgService(uid, 0, 0,
                                         {String8Prop(PR_PST_PATH, (dir_ / "other.db").string()),
                                          String8Prop(PR_DISPLAY_NAME, name)}),
              S_OK);
    com::Ptr<IMAPITable> stores;
    EXPECT_EQ(session->GetMsgStoresTable(0, stores), S_OK);
    const PropTagArray storeColumns{PR_ENTRYID, PR_DISPLAY_NAME};
    RowSet storeRows;
    EXPECT_EQ(HrQueryAllRows(stores.get(), &storeColumns, nullptr, nullptr, 0, storeRows), S_OK);
    for (const Row& row : storeRows) {
        if (*row[1].As<std::string>() == name) {
            const Binary& id = *row[0].As<Binary>();
            return {id.begin(), id.end()};
        }
    }
    ADD_FAILURE() << "no store " << name;
    return {};
}

// Opens with MAPI_BEST_ACCESS; a failure is only an EXPECT, so callers may receive an empty
// pointer.
com::Ptr<IMsgStore> SetupFixture::OpenStore(const std::string& entryId) {
    com::Ptr<IMsgStore> store;
    EXPECT_EQ(host_->Session()->OpenMsgStore(0, Ref(entryId), nullptr, MAPI_BEST_ACCESS, store),
              S_OK);
    return store;
}

TStoreAccount SetupFixture::ReadAccount(const std::string& entryId) {
    TStoreAccount account;
    EXPECT_EQ(ReadStoreAccount(OpenStore(entryId).get(), account), S_OK);
    return account;
}

// The write goes through the store's root folder, while ReadAccount reads from the store itself.
void SetupFixture::WriteAccount(const std::string& entryId, const TStoreAccount& account) {
    com::Ptr<IMAPIFolder> root;
    ASSERT_EQ(OpenRootFolder(OpenStore(entryId).get(), MAPI_BEST_ACCESS, root), S_OK);
    ASSERT_EQ(WriteStoreAccount(root.get(), account), S_OK);
}

std::vector<std::string> SetupFixture::StoreNames() {
    std::vector<outlook::StoreInfo> stores;
    EXPECT_TRUE(host_->ListStores(stores).ok());
    std::vector<std::string> names;
    for (const auto& store : stores)
        names.push_back(store.name);
    return names;
}

// The QObject is owned through timer_, so destroying the guard stops the checks. A zero interval
// fires on each turn of any event loop, a dialog's exec included, and reject ends that exec.
NoDialogGuard::NoDialogGuard() {
    auto* timer = new QTimer;  // owned by timer_
    timer_.reset(timer);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "a dialog showed: " << dialog->windowTitle().toStdString();
            dialog->reject();
        }
    });
    timer->start();
}

NoDialogGuard::~NoDialogGuard() = default;

}  // namespace fernlink::test
