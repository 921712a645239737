/*
 * Tests the extension object the host gets from InitExtensionLibrary and that ExchangeExtension
 * exposes. The tests cover its shared-instance reference counting, the interfaces it answers, the
 * Install contexts it accepts, and the folder and store identifiers it keeps. ExtensionStateTest
 * opens a host profile with one store. It wraps the host's session in CountingSession so a test
 * can see whether any open reached MAPI, and gives that session to the extension. The last tests
 * check that the session and task contexts fill Session and Application, and that store mapping
 * uses that Application only while the extension lives.
 */
#include <gtest/gtest.h>

#include "fernlink/outlook/uExtension.h"
#include "fernlink/store/uPSTStoresMapped.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "fernlink/sync/uSyncHierarchyAddressBook.h"
#include "platform/com/object.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/imapi_table.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/outlook/extensions/ee_values.h"
#include "platform/outlook/extensions/extension_callback.h"
#include "platform/outlook/host/host.h"
#include "tests/support/temp_dir.h"

namespace fernlink {
namespace {

// The extension's references as the host holds them: released at the end of the test.
class ExtensionRef {
public:
    // Each ExtensionRef takes one reference from InitExtensionLibrary. The destructor and reset
    // each give it back.
    ExtensionRef() : ext_(InitExtensionLibrary()) {}
    ~ExtensionRef() {
        if (ext_ != nullptr) ext_->Release();
    }
    ExtensionRef(const ExtensionRef&) = delete;
    ExtensionRef& operator=(const ExtensionRef&) = delete;
    outlook::IExchExt* get() const { return ext_; }
    // Gives the reference back now, as the host does when it lets the extension go.
    void reset() {
        if (ext_ != nullptr) ext_->Release();
        // Nulling ext_ keeps the destructor from releasing a second time after reset.
        ext_ = nullptr;
    }

private:
    outlook::IExchExt* ext_;
};

TEST(ExtensionSingletonTest, EveryCallGivesTheOneObjectWithOneMoreReference) {
    // No instance exists before the first reference is taken.
    ASSERT_EQ(ExchangeExtension(), nullptr);
    {
        ExtensionRef first;
        ASSERT_NE(first.get(), nullptr);
        // With one ExtensionRef alive the count is 1, so AddRef returns 2 and Release returns to
        // 1.
        EXPECT_EQ(first.get()->AddRef(), 2u);
        EXPECT_EQ(first.get()->Release(), 1u);
        ExtensionRef second;
        // A second InitExtensionLibrary call hands out the same object plus a reference. The count
        // is then 2, and the next AddRef gives 3.
        EXPECT_EQ(second.get(), first.get());
        EXPECT_EQ(static_cast<outlook::IExchExt*>(ExchangeExtension()), first.get());
        EXPECT_EQ(first.get()->AddRef(), 3u);
        EXPECT_EQ(first.get()->Release(), 2u);
        // Marks the instance so the later check can show that a recreated object starts with an
        // empty CurrentFolderId.
        ExchangeExtension()->CurrentFolderId = {1, 2, 3};
    }
    // The last reference destroyed it; the next call starts afresh.
    EXPECT_EQ(ExchangeExtension(), nullptr);
    ExtensionRef again;
    ASSERT_NE(ExchangeExtension(), nullptr);
    EXPECT_TRUE(ExchangeExtension()->CurrentFolderId.empty());
    EXPECT_TRUE(ExchangeExtension()->Application.IsEmpty());
    EXPECT_FALSE(ExchangeExtension()->Session);
}

TEST(ExtensionSingletonTest, AnswersItsFiveInterfacesOnly) {
    ExtensionRef ext;
    auto object = com::Ptr<outlook::IExchExt>(ext.get());
    EXPECT_TRUE(object.As<outlook::IExchExtMessageEvents>());
    EXPECT_TRUE(object.As<outlook::IExchExtPropertySheets>());
    EXPECT_TRUE(object.As<outlook::IExchExtCommands>());
    EXPECT_TRUE(object.As<outlook::IExchExtUserEvents>());
    EXPECT_TRUE(object.As<com::IUnknown>());
    // The object does not answer IDispatch.
    EXPECT_FALSE(object.As<com::IDispatch>());
}

TEST(ExtensionSingletonTest, InstallTakesItsFourContexts) {
    ExtensionRef ext;
    auto site = std::make_shared<outlook::CallbackSite>();
    auto callback = outlook::MakeExtensionCallback(site);
    // Walks every context from 0 to one past kContextCount. Only the four named contexts return
    // S_OK, and every other value, including those above kContextCount, returns S_FALSE.
    for (com::ULONG context = 0; context <= outlook::kContextCount + 1; ++context) {
        SCOPED_TRACE(context);
        const bool taken =
            context == outlook::EECONTEXT_SESSION || context == outlook::EECONTEXT_VIEWER ||
            context == outlook::EECONTEXT_PROPERTYSHEETS || context == outlook::EECONTEXT_TASK;
        EXPECT_EQ(ext.get()->Install(callback.get(), context, 0), taken ? com::S_OK : com::S_FALSE);
    }
}

// A session that counts the opens it is asked for and hands them to the host's session.
class CountingSession : public com::Object<mapi::IMAPISession> {
public:
    explicit CountingSession(com::Ptr<mapi::IMAPISession> inner) : inner_(std::move(inner)) {}
    // Counts OpenMsgStore and OpenEntry calls only. Every method forwards to the host's session
    // unchanged.
    int opens = 0;

    com::HRESULT GetLastError(com::HRESULT hr, com::ULONG flags, std::string& text) override {
        return inner_->GetLastError(hr, flags, text);
    }
    com::HRESULT GetMsgStoresTable(com::ULONG flags, com::Ptr<mapi::IMAPITable>& table) override {
        return inner_->GetMsgStoresTable(flags, table);
    }
    com::HRESULT OpenMsgStore(com::ULONG ui, mapi::EntryIdRef id, const com::IID* iid,
                              com::ULONG flags, com::Ptr<mapi::IMsgStore>& store) override {
        ++opens;
        return inner_->OpenMsgStore(ui, id, iid, flags, store);
    }
    com::HRESULT OpenEntry(mapi::EntryIdRef id, const com::IID* iid, com::ULONG flags,
                           com::ULONG& type, com::Ptr<com::IUnknown>& object) override {
        ++opens;
        return inner_->OpenEntry(id, iid, flags, type, object);
    }
    com::HRESULT CompareEntryIDs(mapi::EntryIdRef a, mapi::EntryIdRef b, com::ULONG flags,
                                 com::ULONG& result) override {
        return inner_->CompareEntryIDs(a, b, flags, result);
    }
    com::HRESULT AdminServices(com::ULONG flags, com::Ptr<mapi::IMsgServiceAdmin>& admin) override {
        return inner_->AdminServices(flags, admin);
    }
    com::HRESULT OpenAddressBook(com::ULONG ui, const com::IID* iid, com::ULONG flags,
                                 com::Ptr<mapi::IAddrBook>& book) override {
        return inner_->OpenAddressBook(ui, iid, flags, book);
    }

private:
    com::Ptr<mapi::IMAPISession> inner_;
};

// Returns an empty Binary when PR_ENTRYID cannot be read or is not binary. The tests treat empty
// as "no identifier".
mapi::Binary EntryIdOf(mapi::IMAPIProp* object) {
    mapi::PropValue value;
    if (com::Failed(mapi::HrGetOneProp(object, mapi::PR_ENTRYID, value))) return {};
    const auto* bytes = value.As<mapi::Binary>();
    return bytes != nullptr ? *bytes : mapi::Binary{};
}

// The extension over a profile of the host with one store.
class ExtensionStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_.OpenProfile("Outlook").ok());
        ASSERT_TRUE(host_.AddStore("Mailbox").ok());
        ASSERT_TRUE(host_.OpenFolder("Mailbox/Contacts", store_, folder_).ok());
        // The extension gets the counting wrapper and not the host session, so every open it makes
        // shows in session_->opens.
        session_ = com::MakeObject<CountingSession>(host_.Session());
        // Members are constructed before SetUp, so ref_ already holds the instance. ext_ borrows
        // it and stays valid only while ref_ holds its reference.
        ext_ = ExchangeExtension();
        ext_->Session = com::Ptr<mapi::IMAPISession>(session_);
    }

    fl::test::TempDir root_;
    // root_ is declared before host_, so the directory exists when host_ is built from its path
    // and is destroyed after host_.
    outlook::Host host_{root_.path()};
    com::Ptr<mapi::IMsgStore> store_;
    com::Ptr<mapi::IMAPIFolder> folder_;
    com::Ptr<CountingSession> session_;
    ExtensionRef ref_;
    TExchangeExtension* ext_ = nullptr;
};

// The four folder-and-store fields with their operations.
struct Slot {
    const char* name;
    // Member pointers let one loop read and write either pair of id fields.
    mapi::Binary TExchangeExtension::*folderId;
    mapi::Binary TExchangeExtension::*storeId;
    void (*setFolder)(TExchangeExtension&, mapi::IMAPIProp*);
    void (*setStore)(TExchangeExtension&, mapi::IMAPIProp*);
    com::Ptr<mapi::IMAPIFolder> (*openFolder)(const TExchangeExtension&);
    com::Ptr<mapi::IMsgStore> (*openStore)(const TExchangeExtension&);
};

// Two rows of the same shape, current and target, so each test runs its checks on both pairs.
const Slot kSlots[] = {
    {"current", &TExchangeExtension::CurrentFolderId, &TExchangeExtension::CurrentStoreId,
     [](TExchangeExtension& e, mapi::IMAPIProp* o) { e.SetCurrentFolder(o); },
     [](TExchangeExtension& e, mapi::IMAPIProp* o) { e.SetCurrentStore(o); },
     [](const TExchangeExtension& e) { return e.OpenCurrentFolder(); },
     [](const TExchangeExtension& e) { return e.OpenCurrentStore(); }},
    {"target", &TExchangeExtension::TargetFolderId, &TExchangeExtension::TargetStoreId,
     [](TExchangeExtension& e, mapi::IMAPIProp* o) { e.SetTargetFolder(o); },
     [](TExchangeExtension& e, mapi::IMAPIProp* o) { e.SetTargetStore(o); },
     [](const TExchangeExtension& e) { return e.OpenTargetFolder(); },
     [](const TExchangeExtension& e) { return e.OpenTargetStore(); }},
};

TEST_F(ExtensionStateTest, EmptyIdentifiersOpenNothingWithoutAskingMapi) {
    for (const Slot& slot : kSlots) {
        SCOPED_TRACE(slot.name);
        // Every id field starts empty on a new instance.
        EXPECT_FALSE(slot.openFolder(*ext_));
        EXPECT_FALSE(slot.openStore(*ext_));
    }
    // Empty ids must open nothing without calling into the session at all.
    EXPECT_EQ(session_->opens, 0);
}

TEST_F(ExtensionStateTest, SetKeepsTheEntryIdentifierAndOpenFindsTheSameObject) {
    const mapi::Binary folderId = EntryIdOf(folder_.get());
    const mapi::Binary storeId = EntryIdOf(store_.get());
    ASSERT_FALSE(folderId.empty());
    ASSERT_FALSE(storeId.empty());
    for (const Slot& slot : kSlots) {
        SCOPED_TRACE(slot.name);
        slot.setFolder(*ext_, folder_.get());
        slot.setStore(*ext_, store_.get());
        // Set keeps the object's PR_ENTRYID byte for byte.
        EXPECT_EQ(ext_->*slot.folderId, folderId);
        EXPECT_EQ(ext_->*slot.storeId, storeId);
        auto folder = slot.openFolder(*ext_);
        auto store = slot.openStore(*ext_);
        ASSERT_TRUE(folder);
        ASSERT_TRUE(store);
        // Opening by the kept id gives an object with the same entry id.
        EXPECT_EQ(EntryIdOf(folder.get()), folderId);
        EXPECT_EQ(EntryIdOf(store.get()), storeId);
    }
}

TEST_F(ExtensionStateTest, UnreadableIdentifiersLeaveTheFieldsAndOpenNothing) {
    // A message not saved yet has no entry identifier.
    com::Ptr<mapi::IMessage> unsaved;
    ASSERT_EQ(folder_->CreateMessage(nullptr, 0, unsaved), com::S_OK);
    // Arbitrary bytes; the test expects both opens to fail on them.
    const mapi::Binary garbage = {0xDE, 0xAD, 0xBE, 0xEF};
    for (const Slot& slot : kSlots) {
        SCOPED_TRACE(slot.name);
        slot.setFolder(*ext_, folder_.get());
        const mapi::Binary kept = ext_->*slot.folderId;
        // An object that has no PR_ENTRYID leaves the field as it was. nullptr clears the field.
        slot.setFolder(*ext_, unsaved.get());
        EXPECT_EQ(ext_->*slot.folderId, kept);
        slot.setFolder(*ext_, nullptr);
        EXPECT_TRUE((ext_->*slot.folderId).empty());

        ext_->*slot.folderId = garbage;
        ext_->*slot.storeId = garbage;
        EXPECT_FALSE(slot.openFolder(*ext_));
        EXPECT_FALSE(slot.openStore(*ext_));
        // A store identifier does not open as a folder.
        slot.setStore(*ext_, store_.get());
        // Puts the store's id in the folder field. Opening it as a folder must fail rather than
        // return the store.
        ext_->*slot.folderId = ext_->*slot.storeId;
        EXPECT_FALSE(slot.openFolder(*ext_));
        slot.setStore(*ext_, nullptr);
        // Passing nullptr to setStore clears the store id as well.
        EXPECT_TRUE((ext_->*slot.storeId).empty());
    }
}

TEST_F(ExtensionStateTest, SessionAndTaskContextsFillTheSharedFields) {
    // Clears the session SetUp gave, so the first installs show what a site with nothing on it
    // leaves behind.
    ext_->Session.reset();
    auto site = std::make_shared<outlook::CallbackSite>();
    auto callback = outlook::MakeExtensionCallback(site);
    // Without a session or an application the fields stay empty.
    EXPECT_EQ(ext_->Install(callback.get(), outlook::EECONTEXT_SESSION, 0), com::S_OK);
    EXPECT_EQ(ext_->Install(callback.get(), outlook::EECONTEXT_TASK, 0), com::S_OK);
    EXPECT_FALSE(ext_->Session);
    EXPECT_TRUE(ext_->Application.IsEmpty());

    // Once the site has a session and an application, the SESSION install fills Session and the
    // TASK install fills Application.
    site->session = host_.Session();
    site->application = com::Ptr<com::IUnknown>(static_cast<com::IDispatch*>(host_.App().get()));
    EXPECT_EQ(ext_->Install(callback.get(), outlook::EECONTEXT_SESSION, 0), com::S_OK);
    EXPECT_EQ(ext_->Install(callback.get(), outlook::EECONTEXT_TASK, 0), com::S_OK);
    EXPECT_EQ(ext_->Session, host_.Session());
    auto app = ext_->Application.ToDispatch();
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(app->get(), static_cast<com::IDispatch*>(host_.App().get()));

    // A second session install keeps the first session.
    site->session = com::Ptr<mapi::IMAPISession>(session_);
    EXPECT_EQ(ext_->Install(callback.get(), outlook::EECONTEXT_SESSION, 0), com::S_OK);
    EXPECT_EQ(ext_->Session, host_.Session());
}

// Store mapping and the engine reach the object model through the Application the task context
// took, and only while the extension holds it.
TEST_F(ExtensionStateTest, TheTaskContextLendsItsApplicationUntilTheExtensionGoes) {
    ASSERT_TRUE(host_.AddStore("Second").ok());
    std::vector<outlook::StoreInfo> stores;
    ASSERT_TRUE(host_.ListStores(stores).ok());
    // Returns a store's entry id as the std::string SetStoreMapped takes, or an empty string if
    // the name is not listed.
    auto idOf = [&](std::string_view name) {
        for (const auto& store : stores) {
            if (store.name == name) return std::string(store.entryId.begin(), store.entryId.end());
        }
        return std::string();
    };
    const std::string first = idOf("Mailbox");
    const std::string second = idOf("Second");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // Counts the items in the Outlook Shortcuts group, where mapping under a lent Application adds
    // one.
    auto shortcuts = [&] {
        return host_.App()->OutlookBar()->GroupShortcuts("Outlook Shortcuts")->Items().size();
    };
    const std::size_t before = shortcuts();
    auto* app = static_cast<com::IDispatch*>(host_.App().get());

    // Before the task context nothing is lent: mapping only sets the flag.
    EXPECT_FALSE(OutlookApplication());
    // Mapping and then unmapping while no Application is lent leaves the count at before.
    ASSERT_EQ(SetStoreMapped(host_.Session().get(), first, true, "imap.example.org"), com::S_OK);
    EXPECT_EQ(shortcuts(), before);
    ASSERT_EQ(SetStoreMapped(host_.Session().get(), first, false, ""), com::S_OK);

    auto site = std::make_shared<outlook::CallbackSite>();
    site->application = com::Ptr<com::IUnknown>(app);
    auto callback = outlook::MakeExtensionCallback(site);
    // After the TASK install, OutlookApplication returns the same Application the site offered.
    ASSERT_EQ(ext_->Install(callback.get(), outlook::EECONTEXT_TASK, 0), com::S_OK);
    EXPECT_EQ(OutlookApplication().get(), app);
    // Maps the same store twice. The count check after the loop shows the second mapping adds no
    // second shortcut.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(SetStoreMapped(host_.Session().get(), first, true, "imap.example.org"),
                  com::S_OK);
    }
    EXPECT_EQ(shortcuts(), before + 1);  // once, however often the store is mapped

    // Releases the callback, the site and the extension's only reference. This destroys the
    // extension and ends the lending.
    callback.reset();
    site.reset();
    ref_.reset();
    ASSERT_EQ(ExchangeExtension(), nullptr);
    EXPECT_FALSE(OutlookApplication());
    // Mapping the second store now adds no shortcut. IsGroupWareStore below still reports the
    // store as set.
    ASSERT_EQ(SetStoreMapped(host_.Session().get(), second, true, "other"), com::S_OK);
    EXPECT_EQ(shortcuts(), before + 1);
    com::Ptr<mapi::IMsgStore> store;
    ASSERT_EQ(host_.Session()->OpenMsgStore(0, mapi::Binary(second.begin(), second.end()), nullptr,
                                            mapi::MAPI_BEST_ACCESS, store),
              com::S_OK);
    EXPECT_TRUE(IsGroupWareStore(store.get()));
}

}  // namespace
}  // namespace fernlink
