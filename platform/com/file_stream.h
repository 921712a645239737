#pragma once

#include <filesystem>

#include "platform/com/ptr.h"
#include "platform/com/stream.h"

namespace com {

enum class FileStreamMode {
    kRead,       // an existing file, read only
    kReadWrite,  // an existing file, read and write
    kCreate,     // a new or truncated file, read and write
};

// A stream on a file, positioned at 0. Fails with STG_E_FILENOTFOUND for a missing file (modes
// kRead, kReadWrite) and STG_E_ACCESSDENIED when the file cannot be opened as asked. Commit
// flushes the file to disk.
[[nodiscard]] HRESULT OpenFileStream(const std::filesystem::path& path, FileStreamMode mode,
                                     Ptr<IStream>& stream);

}  // namespace com
