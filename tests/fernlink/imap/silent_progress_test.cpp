#include <gtest/gtest.h>

#include <thread>

#include "fernlink/imap/uObjectsSilentProgress.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/imessage.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/pst/pst_provider.h"
#include "platform/mapi/tags.h"
#include "tests/support/temp_dir.h"

namespace fernlink {
namespace {

using namespace mapi;

TEST(SilentProgress, PromptsAnswerWhatWasConfigured) {
    TSilentProgress progress;
    std::string text = "initial";
    EXPECT_FALSE(
        progress.PromptPassword("Password required", "Enter the password for ann", true, text));
    EXPECT_EQ(text, "initial");  // Cancel leaves the text alone

    progress.SetPasswordAnswer("s3cret");
    EXPECT_TRUE(
        progress.PromptPassword("Password required", "Enter the password for ann", true, text));
    EXPECT_EQ(text, "s3cret");
    EXPECT_EQ(progress.PromptCount(), 2);

    EXPECT_EQ(progress.ShowMessageBox("There was an error", "Download error", 0x30), IDOK);
    progress.SetMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(progress.ShowMessageBox("Boom", "Error", 0), IDCANCEL);
    EXPECT_EQ(progress.ShownBoxes(),
              (std::vector<TSilentProgress::TShownBox>{
                  {"There was an error", "Download error", 0x30}, {"Boom", "Error", 0}}));
}

TEST(SilentProgress, StatusAndCancelFlagAcrossThreads) {
    TSilentProgress progress;
    EXPECT_FALSE(progress.IsCancelled());
    progress.SetStatus("Connecting to server...", 0.25f);
    EXPECT_EQ(progress.LastStatus(), "Connecting to server...");
    EXPECT_FLOAT_EQ(progress.LastFraction(), 0.25f);

    std::thread main([&] { progress.SetCancelled(true); });  // the sync manager's side
    main.join();
    EXPECT_TRUE(progress.IsCancelled());
    progress.SetCancelled(false);
    EXPECT_FALSE(progress.IsCancelled());
}

TEST(SilentProgress, CreatesMessagesInTheFolder) {
    fl::test::TempDir dir;
    const auto path = dir / "box.pst";
    ASSERT_EQ(pst::CreateStore(path, "Box"), S_OK);
    com::Ptr<IMsgStore> store;
    ASSERT_EQ(pst::OpenStore(path, MDB_WRITE, pst::kPersonalFoldersProviderUid, store), S_OK);
    ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    ASSERT_EQ(store->OpenEntry({}, nullptr, MAPI_BEST_ACCESS, type, object), S_OK);
    auto root = object.As<IMAPIFolder>();

    TSilentProgress progress;
    for (ULONG flags : {ULONG{0}, MAPI_ASSOCIATED}) {
        SCOPED_TRACE(flags);
        com::Ptr<IMessage> message;
        ASSERT_EQ(progress.CreateMessage(root.get(), flags, message), S_OK);
        ASSERT_EQ(message->SaveChanges(0), S_OK);
        com::Ptr<IMAPITable> table;
        ASSERT_EQ(root->GetContentsTable(flags, table), S_OK);
        RowSet rows;
        const PropTagArray columns{PR_ENTRYID};
        ASSERT_EQ(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows), S_OK);
        EXPECT_EQ(rows.size(), 1u);
    }
    com::Ptr<IMessage> none;
    EXPECT_NE(progress.CreateMessage(nullptr, 0, none), S_OK);
}

}  // namespace
}  // namespace fernlink
