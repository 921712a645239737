#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/mapi/flags.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/session/imapi_session.h"
#include "platform/mapi/session/logon.h"
#include "platform/mapi/session/mapi_init.h"
#include "platform/mapi/tags.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fernlink::test {

// A desktop root of its own with a logged-on profile "Outlook" holding no services yet.
class ProfileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mapi::MAPIInitialize(), mapi::S_OK);
        ASSERT_EQ(mapi::CreateProfile("Outlook"), mapi::S_OK);
        std::string error;
        ASSERT_EQ(mapi::MAPILogonEx(0, "Outlook", "", 0, session_, &error), mapi::S_OK) << error;
    }
    void TearDown() override {
        session_ = nullptr;
        mapi::MAPIUninitialize();
    }

    // Adds a service of `kind` for `file` (in the test folder); the store's entry identifier.
    std::string AddService(std::string_view kind, std::string_view file,
                           std::string_view displayName) {
        com::Ptr<mapi::IMsgServiceAdmin> admin;
        EXPECT_EQ(session_->AdminServices(0, admin), mapi::S_OK);
        EXPECT_EQ(admin->CreateMsgService(kind, "Personal Folders", 0, 0), mapi::S_OK);
        mapi::RowSet rows = ServiceRows();
        mapi::MAPIUID uid{};
        const mapi::Binary& bytes = *rows.back()[0].As<mapi::Binary>();
        std::copy(bytes.begin(), bytes.end(), uid.begin());
        EXPECT_EQ(admin->ConfigureMsgService(
                      uid, 0, 0,
                      {mapi::String8Prop(mapi::PR_PST_PATH, (dir_ / std::string(file)).string()),
                       mapi::String8Prop(mapi::PR_DISPLAY_NAME, std::string(displayName))}),
                  mapi::S_OK);
        for (const mapi::Row& row : StoreRows()) {
            if (*row[1].As<std::string>() == displayName) {
                const mapi::Binary& id = *row[0].As<mapi::Binary>();
                return std::string(id.begin(), id.end());
            }
        }
        ADD_FAILURE() << "no store " << displayName;
        return {};
    }

    // Service rows: PR_SERVICE_UID, PR_SERVICE_NAME.
    mapi::RowSet ServiceRows() {
        com::Ptr<mapi::IMsgServiceAdmin> admin;
        EXPECT_EQ(session_->AdminServices(0, admin), mapi::S_OK);
        com::Ptr<mapi::IMAPITable> table;
        EXPECT_EQ(admin->GetMsgServiceTable(0, table), mapi::S_OK);
        const mapi::PropTagArray columns{mapi::PR_SERVICE_UID, mapi::PR_SERVICE_NAME};
        mapi::RowSet rows;
        EXPECT_EQ(mapi::HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows),
                  mapi::S_OK);
        return rows;
    }

    // Store rows: PR_ENTRYID, PR_DISPLAY_NAME.
    mapi::RowSet StoreRows() {
        com::Ptr<mapi::IMAPITable> table;
        EXPECT_EQ(session_->GetMsgStoresTable(0, table), mapi::S_OK);
        const mapi::PropTagArray columns{mapi::PR_ENTRYID, mapi::PR_DISPLAY_NAME};
        mapi::RowSet rows;
        EXPECT_EQ(mapi::HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows),
                  mapi::S_OK);
        return rows;
    }

    com::Ptr<mapi::IMsgStore> OpenStore(const std::string& entryId) {
        com::Ptr<mapi::IMsgStore> store;
        EXPECT_EQ(session_->OpenMsgStore(0, Ref(entryId), nullptr, mapi::MAPI_BEST_ACCESS, store),
                  mapi::S_OK);
        return store;
    }

    com::Ptr<mapi::IMAPIFolder> OpenFolder(mapi::IMsgStore* store, mapi::EntryIdRef id) {
        mapi::ULONG type = 0;
        com::Ptr<com::IUnknown> object;
        EXPECT_EQ(store->OpenEntry(id, nullptr, mapi::MAPI_BEST_ACCESS, type, object), mapi::S_OK);
        return object.As<mapi::IMAPIFolder>();
    }

    static mapi::EntryIdRef Ref(const std::string& bytes) {
        return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    }

    fl::test::TempDir dir_;
    fl::test::ScopedEnv root_{"FERNLINK_DESKTOP_ROOT", (dir_ / "desktop").string()};
    com::Ptr<mapi::IMAPISession> session_;
};

}  // namespace fernlink::test
