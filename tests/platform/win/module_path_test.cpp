#include "platform/win/module_path.h"

#include <gtest/gtest.h>

#include "platform/win/desktop_root.h"

namespace win {
namespace {

int FunctionOfTheTestProgram() {
    return 1;
}

TEST(ModulePath, NamesTheLibraryOrProgramHoldingTheSymbol) {
    const auto library = ModulePathOf(reinterpret_cast<const void*>(&DesktopRoot));
    EXPECT_EQ(library.filename(), "libflwin.so");
    EXPECT_TRUE(library.is_absolute());
    EXPECT_TRUE(std::filesystem::exists(library));

    const auto program = ModulePathOf(reinterpret_cast<const void*>(&FunctionOfTheTestProgram));
    EXPECT_EQ(program, std::filesystem::canonical("/proc/self/exe"));

    EXPECT_TRUE(ModulePathOf(nullptr).empty());
}

}  // namespace
}  // namespace win
