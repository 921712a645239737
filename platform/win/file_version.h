#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace win {

// The fixed part of a file's version resource: major and minor in the high and low word of `ms`,
// release and build in the high and low word of `ls`.
struct FileVersion {
    std::uint32_t ms = 0;
    std::uint32_t ls = 0;

    static FileVersion FromParts(std::uint16_t major, std::uint16_t minor, std::uint16_t release,
                                 std::uint16_t build);
    std::uint16_t Major() const { return static_cast<std::uint16_t>(ms >> 16); }
    std::uint16_t Minor() const { return static_cast<std::uint16_t>(ms & 0xFFFF); }
    std::uint16_t Release() const { return static_cast<std::uint16_t>(ls >> 16); }
    std::uint16_t Build() const { return static_cast<std::uint16_t>(ls & 0xFFFF); }
    bool operator==(const FileVersion&) const = default;
};

// Linux binaries carry no version resource, so a program that needs one (the host's stand-in
// for the mail client's executable) is represented by a stamp file whose first line is the
// resource statement "FILEVERSION major,minor,release,build".

// The version resource of `file`; nullopt when the file is missing or carries none.
std::optional<FileVersion> GetFileVersionInfo(const std::filesystem::path& file);

// Writes a stamp file carrying `version` (parent directories are created); false on failure.
bool WriteFileVersionStamp(const std::filesystem::path& file, FileVersion version);

}  // namespace win
