#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace swaplet {

// How long the updater waits: for the host process to end, instead of that when the process does
// not exist, and then once more before it starts the installer.
struct Waits {
    std::chrono::milliseconds process{60000};
    std::chrono::milliseconds missing{5000};
    std::chrono::milliseconds settle{1000};
};

// The installer's command line ("\"path\" /s" and its terminating NUL) must fit this many bytes.
inline constexpr std::size_t kCommandLineSize = 500;

// The process identifier argument read as a number: leading blanks skipped, an optional sign, the
// decimal digits up to the first other character; 0 without digits or beyond the range of a
// process identifier.
int ParseProcessId(std::string_view text);

// The updater on its arguments (without the program name): with anything but two arguments it
// returns -1 at once. Otherwise it waits for the process of the first argument to end (at most
// `waits.process`; `waits.missing` when it does not exist), waits `waits.settle`, runs the
// installer named by the second argument with the argument "/s" and waits for it, deletes the
// installer file and returns 0. An installer path whose command line would not fit
// kCommandLineSize bytes is not run (it is still deleted). Nothing is printed and no shell is used.
int RunSwaplet(const std::vector<std::string>& args, const Waits& waits = {});

}  // namespace swaplet
