#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fl::test {

using ByteVector = std::vector<std::uint8_t>;

// Whole file contents; fails the current test (and returns empty) when it cannot be read.
ByteVector ReadFileBytes(const std::filesystem::path& path);

ByteVector FromHex(std::string_view hex);
ByteVector FromText(std::string_view text);
std::string Sha256Hex(const std::uint8_t* data, std::size_t size);
inline std::string Sha256Hex(const ByteVector& bytes) {
    return Sha256Hex(bytes.data(), bytes.size());
}
inline std::string Sha256Hex(std::string_view text) {
    return Sha256Hex(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace fl::test
