#pragma once

#include <filesystem>
#include <string_view>

namespace fl::test {

// The real-world test files (FL_CORPORA_DIR); empty when they are not available.
std::filesystem::path CorporaDir();

// A program or library built by this project, by file name ("swaplet", "libcclient.so").
std::filesystem::path BuiltBinary(std::string_view name);
std::filesystem::path BuiltLibrary(std::string_view name);

}  // namespace fl::test

// Skips the current test when the real-world test files are not next to the checkout.
#define FL_REQUIRE_CORPORA()                                                         \
    do {                                                                             \
        if (::fl::test::CorporaDir().empty()) GTEST_SKIP() << "corpora not present"; \
    } while (0)
