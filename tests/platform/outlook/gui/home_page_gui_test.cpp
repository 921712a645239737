// A folder home page in the explorer: the plug-in registered as an installer registers it, a
// folder given its page, and the page's OBJECT element making the control from the library the
// registry names.

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QTreeWidget>
#include <sstream>

#include "platform/com/dispatch.h"
#include "platform/com/late_bound.h"
#include "platform/outlook/gui/folder_home_page_view.h"
#include "platform/outlook/host/script.h"
#include "tests/platform/outlook/gui/gui_fixture.h"
#include "tests/support/test_paths.h"

namespace outlook::test {
namespace {

class HomePageGuiTest : public GuiTest {
protected:
    // Runs script lines against the host; the listing in `out`.
    void Run(const std::string& lines) {
        std::istringstream in(lines);
        std::ostringstream out;
        auto error = RunScript(*host_, in, out);
        ASSERT_FALSE(error) << error->line << ": " << error->message;
        output_ += out.str();
    }

    std::string output_;
};

TEST_F(HomePageGuiTest, AFolderShowsItsHomePageWithTheControlInPlace) {
    StartHost();
    const std::string library = fl::test::BuiltLibrary("libfernlink.so").string();
    const std::string page = "res://" + library + "/FOLDERHOMEPAGE_HTML";
    Run("regsvr " + library + "\nhomepage \"Personal Folders/Inbox\" " + page +
        "\nhomepage \"Personal Folders/Inbox\"\n");
    EXPECT_NE(output_.find("DllRegisterServer in " + library + " succeeded."), std::string::npos);
    EXPECT_NE(output_.find("Personal Folders/Inbox: " + page), std::string::npos);

    ASSERT_TRUE(host_->ShowFolder("Personal Folders/Inbox").ok());
    Settle();
    auto* view = Explorer().HomePage();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(Explorer().ItemList()->isVisible());
    EXPECT_EQ(view->Page().title, "Corvane GroupWare");
    ASSERT_EQ(view->Controls().size(), 1u);  // exactly one control, filling the page
    ASSERT_TRUE(view->Controls()[0]);
    EXPECT_EQ(view->Site(0)->geometry(), view->rect());
    auto* label = view->Site(0)->findChild<QLabel*>("lblTitle");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Lumora Connector");
    EXPECT_EQ(label->geometry().top(),
              view->Site(0)->findChild<QWidget*>("AXMailboxHomePage")->contentsRect().top());

    void* raw = nullptr;
    ASSERT_EQ(view->Controls()[0]->QueryInterface(com::IDispatch::iid, &raw), com::S_OK);
    auto control = com::Ptr<com::IDispatch>::Adopt(static_cast<com::IDispatch*>(raw));
    EXPECT_EQ(com::GetProperty(control.get(), "Caption").value, com::Variant("AXMailboxHomePage"));
    control = nullptr;
    SaveScreenshot(&Explorer(), "explorer-folder-home-page");

    // Another folder shows its items; back on the Inbox the page is there again.
    ASSERT_TRUE(host_->ShowFolder("Personal Folders/Contacts").ok());
    Settle();
    EXPECT_TRUE(Explorer().ItemList()->isVisible());
    EXPECT_TRUE(view->Controls().empty());

    // Unregistered, the class is gone: the page says why in the control's place.
    Run("regsvr /u " + library + "\n");
    ASSERT_TRUE(host_->ShowFolder("Personal Folders/Inbox").ok());
    Settle();
    ASSERT_EQ(view->Controls().size(), 1u);
    EXPECT_FALSE(view->Controls()[0]);
    auto* why = view->Site(0)->findChild<QLabel*>();
    ASSERT_NE(why, nullptr);
    EXPECT_NE(why->text().indexOf("error 0x80040154"), -1);

    Run("homepage \"Personal Folders/Inbox\" off\n");
    ASSERT_TRUE(host_->ShowFolder("Personal Folders/Contacts").ok());
    ASSERT_TRUE(host_->ShowFolder("Personal Folders/Inbox").ok());
    Settle();
    EXPECT_TRUE(Explorer().ItemList()->isVisible());
}

}  // namespace
}  // namespace outlook::test
