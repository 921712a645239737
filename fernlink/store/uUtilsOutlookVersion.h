#pragma once

#include <cstdint>

namespace fernlink {

// The four parts of the installed Outlook's file version.
struct TOutlookVersion {
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Release = 0;
    std::uint16_t Build = 0;
    bool operator==(const TOutlookVersion&) const = default;
};

// The key whose default value names the Outlook executable (HKEY_LOCAL_MACHINE).
inline constexpr const char* kOutlookAppPathKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\OUTLOOK.EXE";

// The file version of the executable that kOutlookAppPathKey names: major and minor from the most
// significant half, release and build from the least significant one. False with all four zero
// when the key, the file or its version resource is missing, or the registry raises.
bool GetOutlookVersion(std::uint16_t& major, std::uint16_t& minor, std::uint16_t& release,
                       std::uint16_t& build);

// The same as one value (all zero on failure).
bool GetOutlookVersion(TOutlookVersion& version);

}  // namespace fernlink
