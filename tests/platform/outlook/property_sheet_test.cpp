/*
 * Tests PropertySheet with the test extension as the only page provider. It checks page creation
 * and size, Apply being enabled by a page change, and the notifications that OK, Apply and Cancel
 * send. It also checks that pages are freed and that a second sheet gets no pages while the first
 * holds them. Results are read from the extension's journal lines.
 */
#include "platform/outlook/extensions/property_sheet.h"

#include <gtest/gtest.h>

#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "tests/platform/outlook/extension_fixture.h"

namespace outlook::test {
namespace {

using Lines = std::vector<std::string>;

class PropertySheetTest : public ExtensionTest {
protected:
    // Registers and loads the test extension, installs it in the property-sheet context, then
    // clears the journal so each test sees only its own calls.
    void SetUp() override {
        ExtensionTest::SetUp();
        RegisterTestExtension();
        ASSERT_EQ(host_->LoadRegistered().size(), 1u);
        ASSERT_EQ(host_->Install(EECONTEXT_PROPERTYSHEETS, callback_.get()), 1);
        ResetJournal();
    }

    // Each sheet gets a new callback site and the caption "Options".
    std::unique_ptr<PropertySheet> Open(ULONG kind) {
        return std::make_unique<PropertySheet>(*host_, kind, std::make_shared<CallbackSite>(),
                                               "Options");
    }

    // What the user does on the page: edits a field.
    static void Edit(const PropertySheet& sheet) {
        // Sends an EN_CHANGE command for control 1000 to the first page; the page procedure
        // answers any WM_COMMAND with PSM_CHANGED to the sheet, which enables Apply.
        win::SendMessage(sheet.Pages().at(0).window, win::WM_COMMAND,
                         win::MAKEWPARAM(1000, win::EN_CHANGE), 0);
    }
};

TEST_F(PropertySheetTest, ChangedPageEnablesApplyAndOkAppliesAgain) {
    auto sheet = Open(EEPS_TOOLSOPTIONS);
    ASSERT_EQ(sheet->Pages().size(), 1u);
    const auto page = sheet->Pages()[0];
    EXPECT_EQ(page.title, "Test Extension Page");
    EXPECT_EQ(win::WindowText(page.window), "Test Extension Page");
    EXPECT_EQ(win::GetParent(page.window), sheet->window());
    win::RECT rect;
    ASSERT_TRUE(win::GetWindowRect(page.window, rect));
    EXPECT_EQ(rect.right - rect.left, 150);  // 100 by 80 dialog units
    EXPECT_EQ(rect.bottom - rect.top, 130);
    // The numbers are the flags the sheet passed, and "record" means WM_INITDIALOG arrived with a
    // nonzero lParam.
    EXPECT_EQ(Journal(), (Lines{"GetMaxPageCount 4", "GetPages 4", "Page WM_INITDIALOG record"}));

    EXPECT_FALSE(sheet->ApplyEnabled());
    EXPECT_FALSE(sheet->Press(SheetButton::Apply));  // a disabled button cannot be pressed
    Edit(*sheet);
    EXPECT_TRUE(sheet->ApplyEnabled());
    EXPECT_TRUE(sheet->Press(SheetButton::Apply));
    EXPECT_FALSE(sheet->ApplyEnabled());
    // OK sends PSN_APPLY again even though nothing has changed since Apply; the journal tells the
    // two apart by lParam 0 and 1.
    EXPECT_TRUE(sheet->Press(SheetButton::Ok));
    EXPECT_FALSE(sheet->IsOpen());
    EXPECT_FALSE(win::IsWindow(page.window));
    EXPECT_EQ(Journal("Page PSN"), (Lines{"Page PSN_APPLY 0", "Page PSN_APPLY 1"}));
    EXPECT_EQ(Journal().back(), "FreePages 1");
    // The page window is destroyed before FreePages is called.
    EXPECT_EQ(Journal().end()[-2], "Page WM_DESTROY");
    // A closed sheet refuses any further press.
    EXPECT_FALSE(sheet->Press(SheetButton::Ok));
}

// Pressing Cancel and destroying an open sheet must both send only PSN_RESET and free the pages
// exactly once.
TEST_F(PropertySheetTest, CancelAppliesNothing) {
    for (bool explicit_cancel : {true, false}) {
        SCOPED_TRACE(explicit_cancel);
        ResetJournal();
        auto sheet = Open(EEPS_FOLDER);
        Edit(*sheet);
        if (explicit_cancel) {
            EXPECT_TRUE(sheet->Press(SheetButton::Cancel));
        } else {
            sheet.reset();  // a sheet dropped while open is cancelled
        }
        EXPECT_EQ(Journal("Page PSN"), Lines{"Page PSN_RESET"});
        EXPECT_EQ(Journal("FreePages"), Lines{"FreePages 1"});
    }
}

TEST_F(PropertySheetTest, PagesOnlyForKindsAndSheetsTheExtensionAccepts) {
    // EEPS_MESSAGE is outside the kinds the extension serves, so GetMaxPageCount returns 0 and the
    // sheet skips GetPages and FreePages.
    auto message_sheet = Open(EEPS_MESSAGE);
    EXPECT_TRUE(message_sheet->Pages().empty());
    EXPECT_EQ(Journal(), Lines{"GetMaxPageCount 1"});  // no GetPages, no FreePages

    ResetJournal();
    auto outer = Open(EEPS_STORE);
    ASSERT_EQ(outer->Pages().size(), 1u);
    // The extension refuses pages while the outer sheet holds them, so the inner sheet opens empty
    // and has nothing to free.
    auto inner = Open(EEPS_FOLDER);  // opened while the outer sheet holds the pages
    EXPECT_TRUE(inner->Pages().empty());
    inner->Press(SheetButton::Ok);
    EXPECT_EQ(Journal("FreePages"), Lines{});  // the outer pages are still in use
    outer->Press(SheetButton::Ok);
    EXPECT_EQ(Journal("FreePages"), Lines{"FreePages 1"});
}

}  // namespace
}  // namespace outlook::test
