#include "fernlink/imap/uIMAPInstallerFile.h"

#include <sys/stat.h>

#include "fernlink/store/uUtilsTempFile.h"

namespace fernlink {

std::filesystem::path WriteInstallerFile(std::span<const unsigned char> data) {
    return WriteExclusiveTempFile(kInstallerFilePrefix, kInstallerFileSuffix, data,
                                  S_IRWXU);  // the updater runs it
}

}  // namespace fernlink
