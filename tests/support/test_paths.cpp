#include "tests/support/test_paths.h"

#include <cstdlib>
#include <string>

namespace fl::test {
namespace {

// The environment may point elsewhere (an installed tree, another corpora copy); the build's own
// locations are the default.
std::filesystem::path FromEnvironment(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    return std::filesystem::path{value != nullptr && *value != '\0' ? value : fallback};
}

}  // namespace

std::filesystem::path CorporaDir() {
    std::filesystem::path dir = FromEnvironment("FL_CORPORA_DIR", FL_DEFAULT_CORPORA_DIR);
    std::error_code ignored;
    return std::filesystem::is_directory(dir, ignored) ? dir : std::filesystem::path{};
}

std::filesystem::path BuiltBinary(std::string_view name) {
    return FromEnvironment("FL_BIN_DIR", FL_DEFAULT_BIN_DIR) / std::string(name);
}

std::filesystem::path BuiltLibrary(std::string_view name) {
    return FromEnvironment("FL_LIB_DIR", FL_DEFAULT_LIB_DIR) / std::string(name);
}

}  // namespace fl::test
