#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mime {

// Writes `data` to a new file with a unique name in `directory` (created exclusively, readable
// by the owner only). On success `path` names the file; on failure nothing is left behind and
// `error` says why.
[[nodiscard]] bool WriteTempFile(const std::filesystem::path& directory, std::string_view data,
                                 std::filesystem::path& path, std::string& error);

}  // namespace mime
