#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "platform/mapi/flags.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/pst/pst_provider.h"
#include "platform/mapi/session/imapi_session.h"
#include "platform/mapi/session/logon.h"
#include "platform/mapi/session/mapi_init.h"
#include "platform/mapi/session/service_kinds.h"
#include "platform/mapi/tags.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace mapi {
namespace {

using session::kOtherStoreProviderUid;

MAPIUID UidOf(const PropValue& value) {
    MAPIUID uid{};
    const Binary* bytes = value.As<Binary>();
    if (bytes && bytes->size() == uid.size()) std::copy(bytes->begin(), bytes->end(), uid.begin());
    return uid;
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(MAPIInitialize(), S_OK);
        ASSERT_EQ(CreateProfile("Test"), S_OK);
        session_ = Logon();
    }
    void TearDown() override { MAPIUninitialize(); }

    com::Ptr<IMAPISession> Logon() {
        com::Ptr<IMAPISession> session;
        std::string error;
        EXPECT_EQ(MAPILogonEx(0, "Test", "", 0, session, &error), S_OK) << error;
        return session;
    }

    com::Ptr<IMsgServiceAdmin> Admin(IMAPISession* session = nullptr) {
        com::Ptr<IMsgServiceAdmin> admin;
        EXPECT_EQ((session ? session : session_.get())->AdminServices(0, admin), S_OK);
        return admin;
    }

    RowSet Services(IMsgServiceAdmin* admin) {
        com::Ptr<IMAPITable> table;
        EXPECT_EQ(admin->GetMsgServiceTable(0, table), S_OK);
        PropTagArray columns{PR_SERVICE_UID, PR_SERVICE_NAME, PR_DISPLAY_NAME};
        RowSet rows;
        EXPECT_EQ(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows), S_OK);
        return rows;
    }

    // Creates a service of `kind` and configures it with `path`; returns the service UID.
    MAPIUID AddStore(std::string_view kind, const std::filesystem::path& path,
                     std::string display_name = "Personal Folders") {
        auto admin = Admin();
        size_t before = Services(admin.get()).size();
        EXPECT_EQ(admin->CreateMsgService(kind, "Personal Folders", 0, 0), S_OK);
        RowSet rows = Services(admin.get());
        EXPECT_EQ(rows.size(), before + 1);
        MAPIUID uid = UidOf(rows.back()[0]);
        EXPECT_EQ(admin->ConfigureMsgService(uid, 0, 0,
                                             {String8Prop(PR_PST_PATH, path.string()),
                                              String8Prop(PR_DISPLAY_NAME, display_name)}),
                  S_OK)
            << LastError();
        return uid;
    }

    RowSet Stores(const Restriction* restriction = nullptr, IMAPISession* session = nullptr) {
        com::Ptr<IMAPITable> table;
        EXPECT_EQ((session ? session : session_.get())->GetMsgStoresTable(0, table), S_OK);
        PropTagArray columns{PR_ENTRYID, PR_DISPLAY_NAME, PR_MDB_PROVIDER};
        RowSet rows;
        EXPECT_EQ(HrQueryAllRows(table.get(), &columns, restriction, nullptr, 0, rows), S_OK);
        return rows;
    }

    Binary StoreIdOf(const std::string& name) {
        for (const auto& row : Stores()) {
            if (row[1].As<std::string>() && *row[1].As<std::string>() == name)
                return *row[0].As<Binary>();
        }
        ADD_FAILURE() << "no store " << name;
        return {};
    }

    std::string LastError() {
        std::string text;
        (void)session_->GetLastError(0, 0, text);
        return text;
    }

    template <class T>
    com::Ptr<T> Open(IMsgStore* store, const Binary& id) {
        ULONG type = 0;
        com::Ptr<com::IUnknown> object;
        EXPECT_EQ(store->OpenEntry(id, nullptr, MAPI_BEST_ACCESS, type, object), S_OK);
        return object.As<T>();
    }

    fl::test::TempDir dir_;
    fl::test::ScopedEnv root_{"FERNLINK_DESKTOP_ROOT", (dir_ / "desktop").string()};
    com::Ptr<IMAPISession> session_;
};

Restriction ProviderIs(const MAPIUID& uid) {
    return Property(RELOP_EQ, BinaryProp(PR_MDB_PROVIDER, ToBinary(uid)));
}

TEST_F(SessionTest, ConfiguredServiceGivesAStoreWithTheDefaultLayout) {
    AddStore("MSPST MS", dir_ / "Mailbox.pst", "Mailbox");
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Mailbox.pst"));

    Restriction pst = ProviderIs(pst::kPersonalFoldersProviderUid);
    RowSet rows = Stores(&pst);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(*rows[0][1].As<std::string>(), "Mailbox");

    com::Ptr<IMsgStore> store;
    ASSERT_EQ(session_->OpenMsgStore(0, *rows[0][0].As<Binary>(), nullptr, MDB_WRITE, store), S_OK);
    PropValue subtree_id;
    ASSERT_EQ(HrGetOneProp(store.get(), PR_IPM_SUBTREE_ENTRYID, subtree_id), S_OK);
    auto subtree = Open<IMAPIFolder>(store.get(), *subtree_id.As<Binary>());
    ASSERT_TRUE(subtree);
    com::Ptr<IMAPITable> table;
    ASSERT_EQ(subtree->GetHierarchyTable(0, table), S_OK);
    PropTagArray columns{PR_DISPLAY_NAME, PR_CONTAINER_CLASS};
    RowSet folders;
    ASSERT_EQ(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, folders), S_OK);
    std::map<std::string, std::string> classes;
    for (const auto& row : folders)
        classes[*row[0].As<std::string>()] = *row[1].As<std::string>();
    EXPECT_EQ(classes, (std::map<std::string, std::string>{{"Deleted Items", "IPF.Note"},
                                                           {"Inbox", "IPF.Note"},
                                                           {"Outbox", "IPF.Note"},
                                                           {"Sent Items", "IPF.Note"},
                                                           {"Calendar", "IPF.Appointment"},
                                                           {"Contacts", "IPF.Contact"},
                                                           {"Journal", "IPF.Journal"},
                                                           {"Notes", "IPF.StickyNote"},
                                                           {"Tasks", "IPF.Task"},
                                                           {"Drafts", "IPF.Note"}}));

    auto root = Open<IMAPIFolder>(store.get(), {});
    struct Special {
        IMAPIProp* holder;
        PropTag tag;
        const char* name;
    };
    for (const auto& special :
         {Special{root.get(), PR_IPM_APPOINTMENT_ENTRYID, "Calendar"},
          Special{root.get(), PR_IPM_CONTACT_ENTRYID, "Contacts"},
          Special{root.get(), PR_IPM_JOURNAL_ENTRYID, "Journal"},
          Special{root.get(), PR_IPM_NOTE_ENTRYID, "Notes"},
          Special{root.get(), PR_IPM_TASK_ENTRYID, "Tasks"},
          Special{root.get(), PR_IPM_DRAFTS_ENTRYID, "Drafts"},
          Special{store.get(), PR_IPM_WASTEBASKET_ENTRYID, "Deleted Items"},
          Special{store.get(), PR_IPM_SUBTREE_ENTRYID, "Top of Personal Folders"}}) {
        SCOPED_TRACE(special.name);
        PropValue id;
        ASSERT_EQ(HrGetOneProp(special.holder, special.tag, id), S_OK);
        auto folder = Open<IMAPIFolder>(store.get(), *id.As<Binary>());
        ASSERT_TRUE(folder);
        PropValue name;
        ASSERT_EQ(HrGetOneProp(folder.get(), PR_DISPLAY_NAME, name), S_OK);
        EXPECT_EQ(*name.As<std::string>(), special.name);
    }
}

TEST_F(SessionTest, ServiceAndPathAreFoundFromTheStoreEntryId) {
    AddStore("MSPST MS", dir_ / "a.pst", "A");
    MAPIUID b_service = AddStore("MSPST MS", dir_ / "b.pst", "B");
    Binary b_id = StoreIdOf("B");

    auto admin = Admin();
    std::optional<std::string> path;
    std::optional<MAPIUID> service;
    for (const auto& row : Services(admin.get())) {
        com::Ptr<IProviderAdmin> providers;
        ASSERT_EQ(admin->AdminProviders(UidOf(row[0]), 0, providers), S_OK);
        com::Ptr<IMAPITable> table;
        ASSERT_EQ(providers->GetProviderTable(0, table), S_OK);
        PropTagArray columns{PR_PROVIDER_UID};
        RowSet rows;
        ASSERT_EQ(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows), S_OK);
        ASSERT_EQ(rows.size(), 1u);
        MAPIUID provider_uid = UidOf(rows[0][0]);
        com::Ptr<IProfSect> section;
        ASSERT_EQ(providers->OpenProfileSection(&provider_uid, nullptr, 0, section), S_OK);
        PropTagArray tags{PR_ENTRYID, PR_PST_PATH, PR_SERVICE_UID, PR_PROVIDER_UID};
        PropValues values;
        ASSERT_EQ(section->GetProps(&tags, 0, values), S_OK);
        EXPECT_EQ(UidOf(values[3]), provider_uid);
        ULONG same = MAPI_FALSE;
        ASSERT_EQ(session_->CompareEntryIDs(*values[0].As<Binary>(), b_id, 0, same), S_OK);
        if (same) {
            path = *values[1].As<std::string>();
            service = UidOf(values[2]);
        }
    }
    EXPECT_EQ(path, (dir_ / "b.pst").string());
    EXPECT_EQ(service, b_service);
}

TEST_F(SessionTest, DeletedServiceLeavesTheStoreTableAndKeepsTheFile) {
    AddStore("MSPST MS", dir_ / "keep.pst", "Keep");
    MAPIUID gone = AddStore("MSPST MS", dir_ / "gone.pst", "Gone");
    Binary gone_id = StoreIdOf("Gone");
    com::Ptr<IMsgStore> store;
    ASSERT_EQ(session_->OpenMsgStore(0, gone_id, nullptr, MDB_WRITE, store), S_OK);

    ASSERT_EQ(Admin()->DeleteMsgService(gone), S_OK);
    RowSet rows = Stores();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(*rows[0][1].As<std::string>(), "Keep");
    EXPECT_TRUE(std::filesystem::exists(dir_ / "gone.pst"));
    com::Ptr<IMsgStore> again;
    EXPECT_EQ(session_->OpenMsgStore(0, gone_id, nullptr, MDB_WRITE, again), MAPI_E_NOT_FOUND);
    EXPECT_EQ(Admin()->DeleteMsgService(gone), MAPI_E_NOT_FOUND);
}

TEST_F(SessionTest, ServiceKindsAndStoresOfAnotherProvider) {
    AddStore("MSPST MS", dir_ / "one.pst", "One");
    AddStore("INTERSTOR", dir_ / "two.pst", "Two");
    AddStore("FLOTHER MS", dir_ / "three.pst", "Three");
    std::vector<std::string> names;
    for (const auto& row : Services(Admin().get()))
        names.push_back(*row[1].As<std::string>());
    EXPECT_EQ(names, (std::vector<std::string>{"MSPST MS", "INTERSTOR", "FLOTHER MS"}));

    Restriction pst = ProviderIs(pst::kPersonalFoldersProviderUid);
    EXPECT_EQ(Stores(&pst).size(), 2u);
    Restriction other = ProviderIs(kOtherStoreProviderUid);
    RowSet rows = Stores(&other);
    ASSERT_EQ(rows.size(), 1u);
    com::Ptr<IMsgStore> store;
    ASSERT_EQ(session_->OpenMsgStore(0, *rows[0][0].As<Binary>(), nullptr, MAPI_BEST_ACCESS, store),
              S_OK);
    PropValue provider;
    ASSERT_EQ(HrGetOneProp(store.get(), PR_MDB_PROVIDER, provider), S_OK);
    EXPECT_EQ(UidOf(provider), kOtherStoreProviderUid);

    EXPECT_EQ(Admin()->CreateMsgService("NO SUCH SERVICE", "x", 0, 0), MAPI_E_NOT_FOUND);
}

TEST_F(SessionTest, ProfileReopenedFromDiskHoldsTheSameServicesAndStores) {
    AddStore("MSPST MS", dir_ / "one.pst", "One");
    AddStore("INTERSTOR", dir_ / "two.pst", "Two");
    RowSet services = Services(Admin().get());
    RowSet stores = Stores();
    session_.reset();

    auto reopened = Logon();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(Services(Admin(reopened.get()).get()), services);
    EXPECT_EQ(Stores(nullptr, reopened.get()), stores);
    com::Ptr<IMsgStore> store;
    EXPECT_EQ(reopened->OpenMsgStore(0, *stores[1][0].As<Binary>(), nullptr, MDB_WRITE, store),
              S_OK);
}

TEST_F(SessionTest, StoreFileMissingSinceTheProfileWasWrittenIsAClearError) {
    AddStore("MSPST MS", dir_ / "lost.pst", "Lost");
    Binary id = StoreIdOf("Lost");
    session_.reset();
    std::filesystem::remove(dir_ / "lost.pst");

    session_ = Logon();
    com::Ptr<IMsgStore> store;
    EXPECT_EQ(session_->OpenMsgStore(0, id, nullptr, MDB_WRITE, store), MAPI_E_NOT_FOUND);
    EXPECT_FALSE(store);
    EXPECT_NE(LastError().find("lost.pst"), std::string::npos) << LastError();
    EXPECT_FALSE(std::filesystem::exists(dir_ / "lost.pst"));
}

TEST_F(SessionTest, ConfiguringWithAFileThatIsNoStoreChangesNothing) {
    std::ofstream(dir_ / "notes.txt") << "not a store";
    auto admin = Admin();
    ASSERT_EQ(admin->CreateMsgService("MSPST MS", "Personal Folders", 0, 0), S_OK);
    MAPIUID uid = UidOf(Services(admin.get())[0][0]);
    EXPECT_EQ(admin->ConfigureMsgService(uid, 0, 0,
                                         {String8Prop(PR_PST_PATH, (dir_ / "notes.txt").string())}),
              MAPI_E_CORRUPT_STORE);
    EXPECT_TRUE(Stores().empty());
    EXPECT_EQ(admin->ConfigureMsgService(uid, 0, 0, {}), MAPI_E_UNCONFIGURED);
}

TEST_F(SessionTest, EntriesOfAnyStoreOpenThroughTheSessionAndCompareAcrossStores) {
    AddStore("MSPST MS", dir_ / "a.pst", "A");
    AddStore("MSPST MS", dir_ / "b.pst", "B");
    com::Ptr<IMsgStore> a;
    com::Ptr<IMsgStore> b;
    ASSERT_EQ(session_->OpenMsgStore(0, StoreIdOf("A"), nullptr, MDB_WRITE, a), S_OK);
    ASSERT_EQ(session_->OpenMsgStore(0, StoreIdOf("B"), nullptr, MDB_WRITE, b), S_OK);
    PropValue a_inbox;
    PropValue b_inbox;
    ASSERT_EQ(HrGetOneProp(a.get(), PR_IPM_WASTEBASKET_ENTRYID, a_inbox), S_OK);
    ASSERT_EQ(HrGetOneProp(b.get(), PR_IPM_WASTEBASKET_ENTRYID, b_inbox), S_OK);
    Binary a_id = *a_inbox.As<Binary>();
    Binary flagged = a_id;
    flagged[0] = 0xFF;

    ULONG result = MAPI_TRUE;
    ASSERT_EQ(session_->CompareEntryIDs(a_id, *b_inbox.As<Binary>(), 0, result), S_OK);
    EXPECT_EQ(result, MAPI_FALSE);
    ASSERT_EQ(session_->CompareEntryIDs(a_id, flagged, 0, result), S_OK);
    EXPECT_EQ(result, MAPI_TRUE);
    ASSERT_EQ(session_->CompareEntryIDs(a_id, StoreIdOf("A"), 0, result), S_OK);
    EXPECT_EQ(result, MAPI_FALSE);
    EXPECT_EQ(session_->CompareEntryIDs(a_id, Binary{1, 2, 3}, 0, result), MAPI_E_INVALID_ENTRYID);

    ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    ASSERT_EQ(session_->OpenEntry(*b_inbox.As<Binary>(), nullptr, MAPI_BEST_ACCESS, type, object),
              S_OK);
    EXPECT_EQ(type, MAPI_FOLDER);
    ASSERT_EQ(session_->OpenEntry(StoreIdOf("B"), nullptr, MAPI_BEST_ACCESS, type, object), S_OK);
    EXPECT_EQ(type, MAPI_STORE);
    EXPECT_EQ(session_->OpenEntry(Binary(24, 7), nullptr, 0, type, object), MAPI_E_NOT_FOUND);
}

TEST_F(SessionTest, EachThreadBracketsItsWorkWithInitialize) {
    AddStore("MSPST MS", dir_ / "shared.pst", "Shared");
    Binary id = StoreIdOf("Shared");
    HRESULT without = S_OK;
    HRESULT with = E_FAIL;
    std::thread sync([&] {
        com::Ptr<IMsgStore> store;
        without = session_->OpenMsgStore(0, id, nullptr, MDB_WRITE, store);
        ASSERT_EQ(MAPIInitialize(), S_OK);
        with = session_->OpenMsgStore(0, id, nullptr, MDB_WRITE, store);
        MAPIUninitialize();
    });
    sync.join();
    EXPECT_EQ(without, MAPI_E_NOT_INITIALIZED);
    EXPECT_EQ(with, S_OK);
}

TEST(ProfileTest, NamesThatCouldLeaveTheProfileFolderAreRefused) {
    fl::test::TempDir dir;
    fl::test::ScopedEnv root("FERNLINK_DESKTOP_ROOT", dir.path().string());
    for (const char* name : {"", "../x", "a/b", ".hidden", "x\\y"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CreateProfile(name), MAPI_E_INVALID_PARAMETER);
    }
    EXPECT_EQ(CreateProfile("Outlook"), S_OK);
    EXPECT_EQ(CreateProfile("Outlook"), MAPI_E_COLLISION);
    ASSERT_EQ(MAPIInitialize(), S_OK);
    com::Ptr<IMAPISession> session;
    EXPECT_EQ(MAPILogonEx(0, "Nobody", "", 0, session), MAPI_E_LOGON_FAILED);
    EXPECT_EQ(DeleteProfile("Outlook"), S_OK);
    EXPECT_EQ(MAPILogonEx(0, "Outlook", "", 0, session), MAPI_E_LOGON_FAILED);
    MAPIUninitialize();
}

}  // namespace
}  // namespace mapi
