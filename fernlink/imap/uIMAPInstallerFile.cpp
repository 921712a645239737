#include "fernlink/imap/uIMAPInstallerFile.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/win/known_folders.h"

namespace fernlink {

std::filesystem::path WriteInstallerFile(std::span<const unsigned char> data) {
    const std::filesystem::path folder = win::GetKnownFolder(win::KnownFolder::Temp);
    if (folder.empty()) return {};
    const std::string suffix = kInstallerFileSuffix;
    const std::string pattern = (folder / kInstallerFilePrefix).string() + "XXXXXX" + suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // O_EXCL with mode 0600: a name someone planted (file or link) makes this fail, never write.
    const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return {};
    bool ok = ::fchmod(fd, S_IRWXU) == 0;  // the updater runs it
    for (std::size_t written = 0; ok && written < data.size();) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) written += static_cast<std::size_t>(n);
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(name.data());
        return {};
    }
    return std::filesystem::path(name.data());
}

}  // namespace fernlink
