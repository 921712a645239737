#include "fernlink/store/uUtilsTempFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "platform/win/known_folders.h"

namespace fernlink {

std::filesystem::path WriteExclusiveTempFile(std::string_view prefix, std::string_view suffix,
                                             std::span<const std::uint8_t> data, unsigned mode) {
    const std::filesystem::path folder = win::GetKnownFolder(win::KnownFolder::Temp);
    if (folder.empty()) return {};
    std::string pattern = (folder / std::string(prefix)).string() + "XXXXXX" + std::string(suffix);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemps creates the file with O_EXCL and mode 0600: a name planted by someone else fails.
    const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return {};
    bool ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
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

TTempFile::TTempFile(std::string_view prefix, std::string_view suffix,
                     std::span<const std::uint8_t> data)
    : path_(WriteExclusiveTempFile(prefix, suffix, data, S_IRUSR | S_IWUSR)) {}

TTempFile::~TTempFile() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

}  // namespace fernlink
