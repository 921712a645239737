#include "fuzz/mime/fuzz_temp_dir.h"

#include <cstdlib>
#include <string>

namespace fl::fuzz {

namespace {

struct TempDir {
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fl-mime-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

}  // namespace

const std::filesystem::path& FuzzTempDir() {
    static TempDir dir;
    return dir.path;
}

void RequireEmpty(const std::filesystem::path& dir) {
    if (!std::filesystem::is_empty(dir)) std::abort();
}

}  // namespace fl::fuzz
