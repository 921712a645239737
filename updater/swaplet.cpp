#include "updater/swaplet.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/win/files.h"
#include "platform/win/process_handle.h"
#include "platform/win/process_start.h"
#include "platform/win/sleep.h"

namespace swaplet {

namespace {

// Which file a path names: device and inode of a regular file, none for anything else (a link
// is never followed).
std::optional<std::pair<dev_t, ino_t>> RegularFileAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

}  // namespace

int ParseProcessId(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX) return 0;
    }
    return static_cast<int>(negative ? -value : value);
}

int RunSwaplet(const std::vector<std::string>& args, const Waits& waits) {
    if (args.size() != 2) return -1;
    const std::string& installer = args[1];

    // Wait until the host has let go of the plug-in library.
    if (auto host = win::ProcessHandle::Open(ParseProcessId(args[0]))) {
        [[maybe_unused]] auto ended = host->Wait(waits.process);  // run the installer regardless
    } else {
        win::Sleep(waits.missing);
    }
    win::Sleep(waits.settle);

    // The installer gets its path and the silent switch as separate arguments, so no quoting can
    // change which program runs. A path too long for the command line is refused, never cut.
    const std::size_t commandLineBytes = installer.size() + std::string_view("\"\" /s").size() + 1;
    const auto ran = RegularFileAt(installer);
    if (commandLineBytes <= kCommandLineSize) {
        [[maybe_unused]] auto status = win::RunAndWait(std::vector<std::string>{installer, "/s"});
    }
    // Only the file that was there to run goes: not a file the installer (or anyone) put in its
    // place meanwhile, and not what a link points to.
    if (ran && RegularFileAt(installer) == ran) win::DeleteFile(installer);
    return 0;
}

}  // namespace swaplet
