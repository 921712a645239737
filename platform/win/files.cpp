#include "platform/win/files.h"

#include <unistd.h>

namespace win {

bool DeleteFile(const std::filesystem::path& file) {
    return !file.empty() && unlink(file.c_str()) == 0;
}

}  // namespace win
