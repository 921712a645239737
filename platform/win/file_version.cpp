#include "platform/win/file_version.h"

#include <array>
#include <charconv>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace win {

namespace {

constexpr std::string_view kStatement = "FILEVERSION ";

// Parses "a,b,c,d" with each part in 0..65535 and nothing else on the line but spaces.
std::optional<std::array<std::uint16_t, 4>> ParseParts(std::string_view text) {
    std::array<std::uint16_t, 4> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        const char* end = text.data() + text.size();
        auto [next, error] = std::from_chars(text.data(), end, parts[i]);
        if (error != std::errc{}) return std::nullopt;
        text.remove_prefix(static_cast<std::size_t>(next - text.data()));
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        if (i + 1 < parts.size()) {
            if (text.empty() || text.front() != ',') return std::nullopt;
            text.remove_prefix(1);
        }
    }
    while (!text.empty() && (text.front() == ' ' || text.front() == '\r'))
        text.remove_prefix(1);
    if (!text.empty()) return std::nullopt;
    return parts;
}

}  // namespace

FileVersion FileVersion::FromParts(std::uint16_t major, std::uint16_t minor, std::uint16_t release,
                                   std::uint16_t build) {
    return FileVersion{(std::uint32_t{major} << 16) | minor,
                       (std::uint32_t{release} << 16) | build};
}

std::optional<FileVersion> GetFileVersionInfo(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string line;
    // A stamp is one short line; anything long is a different kind of file.
    constexpr std::size_t kMaxLine = 128;
    char c = 0;
    while (line.size() <= kMaxLine && in.get(c) && c != '\n')
        line.push_back(c);
    if (line.size() > kMaxLine) return std::nullopt;
    if (std::string_view(line).substr(0, kStatement.size()) != kStatement) return std::nullopt;
    auto parts = ParseParts(std::string_view(line).substr(kStatement.size()));
    if (!parts) return std::nullopt;
    return FileVersion::FromParts((*parts)[0], (*parts)[1], (*parts)[2], (*parts)[3]);
}

bool WriteFileVersionStamp(const std::filesystem::path& file, FileVersion version) {
    std::error_code error;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    if (error) return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << kStatement << version.Major() << ',' << version.Minor() << ',' << version.Release()
        << ',' << version.Build() << '\n';
    return static_cast<bool>(out.flush());
}

}  // namespace win
