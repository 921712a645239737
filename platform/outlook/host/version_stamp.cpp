/*
 * Turns a dotted version text into a four-part file version, writes a stamp file carrying a
 * version at a fixed place under the desktop root, and registers that file's path and folder in
 * the machine's App Paths key. RegisterOutlookVersion gets its path from OutlookStampPath and
 * stops at the first failing step with a readable error text. Nullopt means every step succeeded.
 */
#include "platform/outlook/host/version_stamp.h"

#include <charconv>
#include <vector>

#include "platform/win/desktop_root.h"
#include "platform/win/registry.h"

namespace outlook {

std::optional<win::FileVersion> ParseVersion(std::string_view text) {
    std::vector<std::uint16_t> parts;
    while (true) {
        auto dot = text.find('.');
        std::string_view part = text.substr(0, dot);
        unsigned value = 0;
        // from_chars into an unsigned value accepts only digits, so a sign, a space or trailing
        // text in a part makes the part fail; for example "11.0" gives parts 11 and 0.
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() ||
            value > 0xFFFF) {
            return std::nullopt;
        }
        parts.push_back(static_cast<std::uint16_t>(value));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    // Both "11" alone and "1.2.3.4.5" fail here; a valid "11.0" is padded with zeros to 11.0.0.0.
    if (parts.size() < 2 || parts.size() > 4) return std::nullopt;
    parts.resize(4, 0);
    return win::FileVersion::FromParts(parts[0], parts[1], parts[2], parts[3]);
}

std::filesystem::path OutlookStampPath() {
    auto root = win::DesktopRoot();
    if (root.empty()) return {};
    return root / "programs" / "Microsoft Office" / "OUTLOOK.EXE";
}

std::optional<std::string> RegisterOutlookVersion(win::FileVersion version) {
    auto stamp = OutlookStampPath();
    if (stamp.empty()) return "the desktop root is unknown";
    if (!win::WriteFileVersionStamp(stamp, version)) {
        return "cannot write the version stamp " + stamp.string();
    }
    // The stamp file stays written when this or a later registry step fails.
    auto key = win::RegKey::Create(win::HKEY_LOCAL_MACHINE, kAppPathsKey, win::KEY_WRITE);
    if (!key) {
        return "cannot register the client under App Paths (error " + std::to_string(key.error()) +
               ")";
    }
    if (key.value().SetString("", stamp.string()) != win::ERROR_SUCCESS ||
        key.value().SetString("Path", stamp.parent_path().string()) != win::ERROR_SUCCESS) {
        return "cannot write the App Paths values";
    }
    return std::nullopt;
}

}  // namespace outlook
