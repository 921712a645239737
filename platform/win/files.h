#pragma once

#include <filesystem>

namespace win {

// Deletes a file (not a directory), as DeleteFile does; true when it was there and is gone.
bool DeleteFile(const std::filesystem::path& file);

}  // namespace win
