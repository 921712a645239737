#include "fernlink/outlook/uInstall.h"

#include <array>
#include <cstdint>
#include <system_error>

#include "platform/mapi/codepage.h"
#include "platform/win/files.h"
#include "platform/win/module_path.h"

namespace fernlink {
namespace {

constexpr std::string_view kAppPathsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\OUTLOOK.EXE";
constexpr std::string_view kShellFoldersKey =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr std::array<std::string_view, 2> kDisabledItemsKeys = {
    "\\Software\\Microsoft\\Office\\10.0\\Outlook\\Resiliency\\DisabledItems",
    "\\Software\\Microsoft\\Office\\11.0\\Outlook\\Resiliency\\DisabledItems",
};
constexpr std::array<std::string_view, 3> kKnownExtensionFolders = {"Addins", "Complts",
                                                                    "Suplemen"};

// The buffers the registry is read with: a path value of at most 260 bytes, a value name of at
// most 259 characters and DisabledItems data of at most 1052 bytes.
constexpr std::size_t kMaxPathBytes = 260;
constexpr std::size_t kMaxValueName = 259;
constexpr std::size_t kMaxDisabledItemData = 1052;

std::uint32_t ReadLe32(std::string_view data, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + i])) << (8 * i);
    }
    return value;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    const std::u16string wa = mapi::Utf8ToUtf16(a);
    const std::u16string wb = mapi::Utf8ToUtf16(b);
    if (wa.size() != wb.size()) return false;
    for (std::size_t i = 0; i < wa.size(); ++i) {
        if (mapi::FoldCase(wa[i]) != mapi::FoldCase(wb[i])) return false;
    }
    return true;
}

// A string value of at most 260 bytes up to its first NUL; empty when missing, longer or not a
// string.
std::string ReadPathValue(const win::RegKey& key, std::string_view name) {
    auto value = key.QueryValue(name);
    if (!value) return {};
    const auto& raw = value.value();
    if (raw.type != win::REG_SZ && raw.type != win::REG_EXPAND_SZ) return {};
    if (raw.data.size() > kMaxPathBytes) return {};
    std::string_view text = raw.data;
    return std::string(text.substr(0, text.find('\0')));
}

// The entry of `folder` named `name` ignoring letter case, as the Windows file system finds it;
// the exact name when there is none.
std::filesystem::path FileInFolder(const std::filesystem::path& folder, std::string_view name) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (EqualsIgnoringCase(entry.path().filename().string(), name)) return entry.path();
    }
    return folder / std::string(name);
}

bool HoldsEcfFile(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (EqualsIgnoringCase(entry.path().extension().string(), ".ecf")) return true;
    }
    return false;
}

// Calls `visit` with the name of every user key under HKEY_USERS, by index until the enumeration
// fails.
template <typename Visit>
void ForEachUser(Visit visit) {
    auto users = win::RegKey::Open(win::HKEY_USERS, "", win::KEY_ENUMERATE_SUB_KEYS);
    if (!users) return;
    for (std::uint32_t index = 0;; ++index) {
        auto name = users.value().EnumKey(index);
        if (!name) break;
        if (name.value().size() > kMaxPathBytes) continue;
        visit(name.value());
    }
}

}  // namespace

std::string ExtensionRegistrationValue(std::string_view modulePath) {
    return "4.0;" + std::string(modulePath) + ";1;11000000000101;1100010";
}

std::string GetModuleShortPath() {
    const std::string path =
        win::ModulePathOf(reinterpret_cast<const void*>(&GetModuleShortPath)).string();
    if (path.size() > kMaxPathBytes || path.find(';') != std::string::npos) return {};
    return path;
}

bool RegisterExtension(std::string_view modulePath) {
    auto key = win::RegKey::Create(win::HKEY_LOCAL_MACHINE, kExtensionsKeyPath, win::KEY_WRITE);
    if (!key) return false;
    if (key.value().SetString(kSetupExtensionName, kSetupExtensionData) != win::ERROR_SUCCESS) {
        return false;
    }
    // Without Outlook's folder there is no file to delete: never guess one.
    if (const auto folder = FindExtensionConfigFolder(); !folder.empty()) {
        (void)win::DeleteFile(FileInFolder(folder, kExtensionConfigFile));
    }
    const bool success =
        !modulePath.empty() &&
        key.value().SetString(kExtensionValueName, ExtensionRegistrationValue(modulePath)) ==
            win::ERROR_SUCCESS;
    DeleteExtendDat();
    ClearResiliencyLists(modulePath);
    return success;
}

bool UnregisterExtension() {
    auto key = win::RegKey::Create(win::HKEY_LOCAL_MACHINE, kExtensionsKeyPath, win::KEY_WRITE);
    if (!key) return false;
    if (key.value().SetString(kSetupExtensionName, kSetupExtensionData) != win::ERROR_SUCCESS) {
        return false;
    }
    const win::LSTATUS deleted = key.value().DeleteValue(kExtensionValueName);
    DeleteExtendDat();
    return deleted == win::ERROR_SUCCESS || deleted == win::ERROR_FILE_NOT_FOUND;
}

std::filesystem::path FindExtensionConfigFolder() {
    auto key = win::RegKey::Open(win::HKEY_LOCAL_MACHINE, kAppPathsKey, win::KEY_READ);
    if (!key) return {};
    const std::string text = ReadPathValue(key.value(), "Path");
    if (text.empty()) return {};
    const std::filesystem::path base(text);
    std::error_code error;
    for (std::string_view name : kKnownExtensionFolders) {
        if (std::filesystem::is_directory(base / std::string(name), error)) {
            return base / std::string(name);
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
        if (entry.is_directory(error) && HoldsEcfFile(entry.path())) return entry.path();
    }
    return base;
}

void DeleteExtendDat() {
    ForEachUser([](const std::string& user) {
        auto key = win::RegKey::Open(win::HKEY_USERS, user + std::string(kShellFoldersKey),
                                     win::KEY_QUERY_VALUE);
        if (!key) return;
        const std::string local = ReadPathValue(key.value(), "Local AppData");
        // A user without the folder has no file of ours; an empty value names no folder.
        if (local.empty()) return;
        (void)win::DeleteFile(std::filesystem::path(local) / "Microsoft" / "Outlook" /
                              "extend.dat");
    });
}

void ClearResiliencyLists(std::string_view modulePath) {
    ForEachUser([modulePath](const std::string& user) {
        for (std::string_view list : kDisabledItemsKeys) {
            auto key = win::RegKey::Open(win::HKEY_USERS, user + std::string(list),
                                         win::KEY_QUERY_VALUE | win::KEY_SET_VALUE);
            if (key) RemoveDisabledItem(key.value(), modulePath);
        }
    });
}

void RemoveDisabledItem(const win::RegKey& key, std::string_view modulePath) {
    for (std::uint32_t index = 0;;) {
        auto value = key.EnumValue(index);
        if (!value) break;
        const auto& named = value.value();
        // A value too large for the buffers is not one of Outlook's entries; it must not end the
        // pass before the entries after it were seen.
        if (named.name.size() <= kMaxValueName && named.data.size() <= kMaxDisabledItemData &&
            IsDisabledItemFor(named.data, modulePath) &&
            key.DeleteValue(named.name) == win::ERROR_SUCCESS) {
            continue;  // the next value moved into this index
        }
        ++index;
    }
}

bool IsDisabledItemFor(std::string_view data, std::string_view modulePath) {
    if (modulePath.empty() || data.size() <= 16) return false;
    if (ReadLe32(data, 0) != 1) return false;
    const std::uint32_t nameBytes = ReadLe32(data, 4);
    if (nameBytes % 2 != 0 || nameBytes >= 520) return false;
    // The name ends at its NUL, which has to lie inside the data.
    std::u16string name;
    bool terminated = false;
    for (std::size_t at = 12; at + 1 < data.size(); at += 2) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(data[at]) |
                                                (static_cast<unsigned char>(data[at + 1]) << 8));
        if (unit == u'\0') {
            terminated = true;
            break;
        }
        name.push_back(unit);
    }
    if (!terminated) return false;
    const std::string narrow = mapi::Utf16ToUtf8(name);
    if (narrow.size() >= kMaxPathBytes) return false;  // does not fit the 260-byte buffer
    return EqualsIgnoringCase(narrow, modulePath);
}

}  // namespace fernlink
