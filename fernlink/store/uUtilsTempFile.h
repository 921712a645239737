#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace fernlink {

// Writes `data` to a new file of the temporary directory (prefix + random part + suffix), created
// exclusively, so that no file or link planted under a guessed name is ever written, and given
// `mode` (0600, 0700, ...). The caller owns the file. Empty on failure, with nothing left behind.
std::filesystem::path WriteExclusiveTempFile(std::string_view prefix, std::string_view suffix,
                                             std::span<const std::uint8_t> data, unsigned mode);

// A file of the temporary directory with a name no one else could have chosen in advance
// (prefix + random part + suffix, created exclusively, readable by the owner only), removed when
// the object goes out of scope.
class TTempFile {
public:
    // Writes `data` to a new file in the temporary directory. Check Valid(): on failure nothing is
    // left behind.
    TTempFile(std::string_view prefix, std::string_view suffix, std::span<const std::uint8_t> data);
    ~TTempFile();
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    bool Valid() const { return !path_.empty(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace fernlink
