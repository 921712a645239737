#pragma once

#include <filesystem>

namespace fl::fuzz {

// A private temporary directory for the attachment files of one fuzzing process, removed when the
// process exits.
const std::filesystem::path& FuzzTempDir();

// Aborts when the directory is not empty: every file must be gone with its message.
void RequireEmpty(const std::filesystem::path& dir);

}  // namespace fl::fuzz
