#include "tests/support/test_paths.h"

#include <cstdlib>
#include <string>

namespace fl::test {
namespace {

std::filesystem::path FromEnvironment(const char* variable) {
    const char* value = std::getenv(variable);
    return value == nullptr ? std::filesystem::path{} : std::filesystem::path{value};
}

}  // namespace

std::filesystem::path CorporaDir() {
    std::filesystem::path dir = FromEnvironment("FL_CORPORA_DIR");
    std::error_code ignored;
    return std::filesystem::is_directory(dir, ignored) ? dir : std::filesystem::path{};
}

std::filesystem::path BuiltBinary(std::string_view name) {
    return FromEnvironment("FL_BIN_DIR") / std::string(name);
}

std::filesystem::path BuiltLibrary(std::string_view name) {
    return FromEnvironment("FL_LIB_DIR") / std::string(name);
}

}  // namespace fl::test
