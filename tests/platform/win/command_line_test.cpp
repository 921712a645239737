#include "platform/win/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace win {
namespace {

struct CommandLineCase {
    const char* line;
    std::vector<std::string> args;
};

TEST(ParseCommandLine, FollowsTheWindowsRules) {
    const CommandLineCase cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"prog", {"prog"}},
        {"  prog  a\tb  ", {"prog", "a", "b"}},
        // The updater's own command line: quoted program, pid, quoted installer path.
        {R"("/opt/fern link/swaplet" 4711 "/tmp/x y/OutlookPluginInstall.exe")",
         {"/opt/fern link/swaplet", "4711", "/tmp/x y/OutlookPluginInstall.exe"}},
        {R"("/tmp/setup.exe" /s)", {"/tmp/setup.exe", "/s"}},
        // Backslashes in the program name are literal, quotes only group.
        {R"(C:\dir\"a b"\prog x)", {R"(C:\dir\a b\prog)", "x"}},
        {R"(p a"b c"d)", {"p", "ab cd"}},
        {R"(p "")", {"p", ""}},
        {R"(p a\\b)", {"p", R"(a\\b)"}},
        {R"(p a\"b)", {"p", R"(a"b)"}},
        {R"(p a\\"b c")", {"p", R"(a\b c)"}},
        {R"(p a\\\"b)", {"p", R"(a\"b)"}},
        {R"(p "a""b")", {"p", R"(a"b)"}},
        {R"(p "unterminated arg)", {"p", "unterminated arg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ParseCommandLine(c.line), c.args);
    }
}

}  // namespace
}  // namespace win
