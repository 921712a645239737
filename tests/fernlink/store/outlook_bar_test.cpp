#include <gtest/gtest.h>

#include "fernlink/resources/uResourceData.h"
#include "fernlink/store/uPSTStoresMapped.h"
#include "fernlink/store/uPSTStoresOutlookBarDispatch.h"
#include "fernlink/store/uUtilsStoreAccount.h"
#include "platform/outlook/object_model/application.h"
#include "tests/fernlink/store/profile_fixture.h"

namespace fernlink {
namespace {

using namespace mapi;

// Mapping through the object model of the Outlook stand-in, as the plug-in does at run time.
class OutlookBarMapping : public test::ProfileFixture {
protected:
    void SetUp() override {
        ProfileFixture::SetUp();
        auto context = std::make_shared<outlook::ModelContext>();
        context->session = session_;
        app_ = com::MakeObject<outlook::Application>(context, "11.0.0.0");
        app_->OpenExplorer();
        SetOutlookBarSource(OutlookBarFromApplication(com::Ptr<com::IDispatch>(app_)));
    }
    void TearDown() override {
        SetOutlookBarSource(nullptr);
        app_ = nullptr;
        ProfileFixture::TearDown();
    }
    const std::vector<com::Ptr<outlook::OutlookBarShortcut>>& Shortcuts() {
        return app_->OutlookBar()->GroupShortcuts("Outlook Shortcuts")->Items();
    }

    com::Ptr<outlook::Application> app_;
};

TEST_F(OutlookBarMapping, TwoStoresMappedTwiceGiveOneShortcutEach) {
    const std::string first = AddService("MSPST MS", "first.pst", "First");
    const std::string second = AddService("MSPST MS", "second.pst", "Second");
    const std::size_t before = Shortcuts().size();
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(SetStoreMapped(session_.get(), first, true, "imap.example.org"), S_OK);
        ASSERT_EQ(SetStoreMapped(session_.get(), second, true, ""), S_OK);
    }
    ASSERT_EQ(Shortcuts().size(), before + 2);
    EXPECT_EQ(Shortcuts()[before]->Name(), "imap.example.org");
    EXPECT_EQ(Shortcuts()[before + 1]->Name(), "IMAP4 Server");
    const auto icon = LoadResData("VeskLogoIcon");
    ASSERT_TRUE(Shortcuts()[before]->Icon().has_value());
    EXPECT_EQ(*Shortcuts()[before]->Icon(), std::string(icon.begin(), icon.end()));

    ASSERT_EQ(SetStoreMapped(session_.get(), first, false, ""), S_OK);
    EXPECT_FALSE(IsGroupWareStore(OpenStore(first).get()));
    EXPECT_EQ(Shortcuts().size(), before + 2);
}

TEST_F(OutlookBarMapping, WithoutAnExplorerTheStoreIsStillMapped) {
    const std::string id = AddService("MSPST MS", "box.pst", "Box");
    app_->ActiveExplorer()->Close();
    ASSERT_EQ(SetStoreMapped(session_.get(), id, true, "x"), S_OK);
    EXPECT_TRUE(IsGroupWareStore(OpenStore(id).get()));
}

}  // namespace
}  // namespace fernlink
