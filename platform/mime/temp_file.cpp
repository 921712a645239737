#include "platform/mime/temp_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace mime {

bool WriteTempFile(const std::filesystem::path& directory, std::string_view data,
                   std::filesystem::path& path, std::string& error) {
    std::string name = (directory / "fl-mime-XXXXXX").string();
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        error =
            "cannot create a temporary file in " + directory.string() + ": " + std::strerror(errno);
        return false;
    }
    size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (written < data.size() || !closed) {
        error = "cannot write the temporary file " + name + ": " +
                std::strerror(written < data.size() ? writeErrno : errno);
        ::unlink(name.c_str());
        return false;
    }
    path = name;
    return true;
}

}  // namespace mime
