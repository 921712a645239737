#include "platform/win/dialog_template.h"

#include <gtest/gtest.h>

#include "platform/win/module_path.h"

namespace win {
namespace {

TEST(DialogTemplateTest, TemplatesAreFoundByModuleAndId) {
    const HINSTANCE here = ModuleHandleOf(reinterpret_cast<const void*>(&MapDialogRect));
    static int anchor = 0;
    const HINSTANCE module = ModuleHandleOf(&anchor);
    ASSERT_NE(module, nullptr);
    {
        DialogTemplateRegistration registration(
            &anchor,
            {{101, DialogTemplate{
                       WS_POPUP | WS_CAPTION, "Corvane GroupWare Folder", {0, 0, 210, 260}}}});
        auto found = FindDialogTemplate(module, MAKEINTRESOURCE(101));
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->caption, "Corvane GroupWare Folder");
        EXPECT_FALSE(FindDialogTemplate(module, MAKEINTRESOURCE(102)).has_value());
        EXPECT_FALSE(FindDialogTemplate(module, "NAMED").has_value());
        if (here != module) {
            EXPECT_FALSE(FindDialogTemplate(here, MAKEINTRESOURCE(101)).has_value());
        }
    }
    EXPECT_FALSE(FindDialogTemplate(module, MAKEINTRESOURCE(101)).has_value());
}

TEST(DialogTemplateTest, DialogUnitsMapWithTheTemplateFontsBaseUnits) {
    EXPECT_EQ(MapDialogRect({0, 0, 210, 260}), (RECT{0, 0, 315, 422}));
    EXPECT_EQ(MapDialogRect({4, 8, 210, 175}), (RECT{6, 13, 315, 284}));
}

}  // namespace
}  // namespace win
