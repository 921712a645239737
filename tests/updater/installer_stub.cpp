#include "tests/updater/installer_stub.h"

#include <fstream>
#include <sstream>

namespace swaplet::test {

void WriteInstaller(const std::filesystem::path& installer, const std::filesystem::path& record,
                    const std::filesystem::path& hostEnded) {
    std::ofstream script(installer);
    script << "#!/bin/sh\n"
           << "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n";
    if (!hostEnded.empty())
        script << "  test -e '" << hostEnded.string() << "' && echo after-host\n";
    script << "} > '" << record.string() << "'\n";
    script.close();
    std::filesystem::permissions(installer, std::filesystem::perms::owner_all);
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace swaplet::test
