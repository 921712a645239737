#include "tools/mapi_inspect/inspect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/mapi/flags.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/session/logon.h"
#include "platform/mapi/session/mapi_init.h"
#include "platform/mapi/tags.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace mapi;

TEST(MapiInspectTest, PrintsServicesStoresAndTheFolderTreeWithCounts) {
    fl::test::TempDir dir;
    fl::test::ScopedEnv root("FERNLINK_DESKTOP_ROOT", (dir / "desktop").string());
    ASSERT_EQ(MAPIInitialize(), S_OK);
    ASSERT_EQ(CreateProfile("Outlook"), S_OK);
    com::Ptr<IMAPISession> session;
    ASSERT_EQ(MAPILogonEx(0, "Outlook", "", 0, session), S_OK);
    com::Ptr<IMsgServiceAdmin> admin;
    ASSERT_EQ(session->AdminServices(0, admin), S_OK);
    for (const char* kind : {"MSPST MS", "MSPST MS"})
        ASSERT_EQ(admin->CreateMsgService(kind, "Personal Folders", 0, 0), S_OK);
    com::Ptr<IMAPITable> services;
    ASSERT_EQ(admin->GetMsgServiceTable(0, services), S_OK);
    PropTagArray columns{PR_SERVICE_UID};
    RowSet rows;
    ASSERT_EQ(HrQueryAllRows(services.get(), &columns, nullptr, nullptr, 0, rows), S_OK);
    MAPIUID uid{};
    const Binary& first = *rows[0][0].As<Binary>();
    std::copy(first.begin(), first.end(), uid.begin());
    ASSERT_EQ(admin->ConfigureMsgService(uid, 0, 0,
                                         {String8Prop(PR_PST_PATH, (dir / "box.pst").string()),
                                          String8Prop(PR_DISPLAY_NAME, "Box")}),
              S_OK);

    com::Ptr<IMAPITable> stores;
    ASSERT_EQ(session->GetMsgStoresTable(0, stores), S_OK);
    PropTagArray store_columns{PR_ENTRYID};
    ASSERT_EQ(HrQueryAllRows(stores.get(), &store_columns, nullptr, nullptr, 0, rows), S_OK);
    com::Ptr<IMsgStore> store;
    ASSERT_EQ(session->OpenMsgStore(0, *rows[0][0].As<Binary>(), nullptr, MDB_WRITE, store), S_OK);
    PropValue contacts_id;
    ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    ASSERT_EQ(store->OpenEntry({}, nullptr, 0, type, object), S_OK);
    ASSERT_EQ(HrGetOneProp(object.As<IMAPIProp>().get(), PR_IPM_CONTACT_ENTRYID, contacts_id),
              S_OK);
    ASSERT_EQ(store->OpenEntry(*contacts_id.As<Binary>(), nullptr, MAPI_BEST_ACCESS, type, object),
              S_OK);
    auto contacts = object.As<IMAPIFolder>();
    for (ULONG flags : {0u, 0u, MAPI_ASSOCIATED}) {
        com::Ptr<IMessage> message;
        ASSERT_EQ(contacts->CreateMessage(nullptr, flags, message), S_OK);
        ASSERT_EQ(message->SaveChanges(0), S_OK);
    }

    std::ostringstream out;
    EXPECT_TRUE(tools::InspectSession(session.get(), out));
    std::string text = out.str();
    for (const char* expected : {"MSPST MS  \"Personal Folders\"", "not configured", "box.pst",
                                 "\"Box\"  personal folders", "Top of Personal Folders",
                                 "Contacts  [IPF.Contact]  2 items, 1 hidden",
                                 "Notes  [IPF.StickyNote]  0 items, 0 hidden"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    session.reset();
    MAPIUninitialize();
}

}  // namespace
