#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/result.h"
#include "platform/win/types.h"

// The registry stand-in. Keys and values behave as the plug-in sees them on Windows: key and
// value names compare case-insensitively (ASCII letters) and keep the case they were created with;
// "\" separates key path components; the value named "" is the key's default value. Hives are
// SQLite files under the desktop root's registry/ directory, shared safely between processes.
//
// HKEY_LOCAL_MACHINE and HKEY_USERS are the two hives. HKEY_CURRENT_USER is the current user's key
// under HKEY_USERS (see CurrentUserSid) and HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE
// "Software\Classes", so code that walks HKEY_USERS finds what was written under
// HKEY_CURRENT_USER.
namespace win {

// Windows error codes, as the registry calls return them.
using LSTATUS = long;
inline constexpr LSTATUS ERROR_SUCCESS = 0;
inline constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;  // key or value missing
inline constexpr LSTATUS ERROR_ACCESS_DENIED = 5;   // right not granted, read-only machine hive
inline constexpr LSTATUS ERROR_INVALID_HANDLE = 6;  // a default-constructed or moved-from key
inline constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
inline constexpr LSTATUS ERROR_NO_MORE_ITEMS = 259;        // enumeration index past the end
inline constexpr LSTATUS ERROR_REGISTRY_IO_FAILED = 1016;  // the hive file cannot be used
inline constexpr LSTATUS ERROR_KEY_DELETED = 1018;         // the open key was deleted since
inline constexpr LSTATUS ERROR_UNSUPPORTED_TYPE = 1630;    // typed read of another type

enum class RootKey { ClassesRoot, CurrentUser, LocalMachine, Users };
inline constexpr RootKey HKEY_CLASSES_ROOT = RootKey::ClassesRoot;
inline constexpr RootKey HKEY_CURRENT_USER = RootKey::CurrentUser;
inline constexpr RootKey HKEY_LOCAL_MACHINE = RootKey::LocalMachine;
inline constexpr RootKey HKEY_USERS = RootKey::Users;

// Access rights, with the Windows values.
using REGSAM = std::uint32_t;
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM DELETE = 0x00010000;
inline constexpr REGSAM READ_CONTROL = 0x00020000;
inline constexpr REGSAM WRITE_DAC = 0x00040000;
inline constexpr REGSAM WRITE_OWNER = 0x00080000;
inline constexpr REGSAM KEY_READ = 0x00020019;
inline constexpr REGSAM KEY_WRITE = 0x00020006;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// Value types, with the Windows values.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

// A value as stored: its type and its bytes exactly (a REG_SZ written by SetString ends with its
// terminating NUL, as on Windows).
struct RegValue {
    DWORD type = REG_NONE;
    std::string data;
    bool operator==(const RegValue&) const = default;
};

struct RegNamedValue {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
    bool operator==(const RegNamedValue&) const = default;
};

template <typename T>
using RegResult = Result<T, LSTATUS>;

// Makes HKEY_LOCAL_MACHINE (and so HKEY_CLASSES_ROOT) read-only for this process, as for a user
// without administrator rights: opening with a write right, creating, setting and deleting there
// fail with ERROR_ACCESS_DENIED. Unless set here (nullopt gives the say back), the environment
// decides: FERNLINK_HKLM_READONLY=1 makes it read-only, so a test can set it for a whole program.
void SetLocalMachineReadOnly(std::optional<bool> readOnly);
bool IsLocalMachineReadOnly();

// The name of the current user's key under HKEY_USERS ("S-1-5-21-0-0-0-<uid>").
std::string CurrentUserSid();

class RegistryHive;

// An open registry key, closed when the object goes. Operations check the rights the key was
// opened with, as Windows does.
class RegKey {
public:
    RegKey() = default;  // not a key: every operation gives ERROR_INVALID_HANDLE

    // Opens root\path (empty path: the root itself). ERROR_FILE_NOT_FOUND when missing,
    // ERROR_ACCESS_DENIED when a write right is asked of a read-only HKEY_LOCAL_MACHINE.
    static RegResult<RegKey> Open(RootKey root, std::string_view path, REGSAM access);
    // Opens root\path, creating it and any missing parent keys. `created` (optional) tells
    // whether the key was new.
    static RegResult<RegKey> Create(RootKey root, std::string_view path, REGSAM access,
                                    bool* created = nullptr);

    // The same relative to this key; creating a new key needs KEY_CREATE_SUB_KEY on this one.
    RegResult<RegKey> OpenSubKey(std::string_view path, REGSAM access) const;
    RegResult<RegKey> CreateSubKey(std::string_view path, REGSAM access,
                                   bool* created = nullptr) const;

    // Reading needs KEY_QUERY_VALUE. ERROR_FILE_NOT_FOUND when the value is missing.
    RegResult<RegValue> QueryValue(std::string_view name) const;
    // A REG_SZ or REG_EXPAND_SZ value up to its first NUL; ERROR_UNSUPPORTED_TYPE for other types.
    RegResult<std::string> QueryString(std::string_view name) const;
    // A REG_DWORD value (4 bytes, little-endian); ERROR_UNSUPPORTED_TYPE for anything else.
    RegResult<DWORD> QueryDword(std::string_view name) const;

    // Writing needs KEY_SET_VALUE. Replacing a value keeps its place in the value enumeration.
    [[nodiscard]] LSTATUS SetValue(std::string_view name, DWORD type, std::string_view data) const;
    // REG_SZ with its terminating NUL.
    [[nodiscard]] LSTATUS SetString(std::string_view name, std::string_view text) const;
    [[nodiscard]] LSTATUS SetDword(std::string_view name, DWORD value) const;
    [[nodiscard]] LSTATUS SetBinary(std::string_view name, std::string_view bytes) const;
    [[nodiscard]] LSTATUS DeleteValue(std::string_view name) const;

    // Deletes the subkey at `path` below this key, which must have no subkeys of its own
    // (ERROR_ACCESS_DENIED otherwise, as on Windows).
    [[nodiscard]] LSTATUS DeleteSubKey(std::string_view path) const;
    // Deletes the subkey at `path` with everything below it.
    [[nodiscard]] LSTATUS DeleteSubTree(std::string_view path) const;

    // Enumeration by index from 0; ERROR_NO_MORE_ITEMS past the end. Subkeys come in name order
    // (needs KEY_ENUMERATE_SUB_KEYS), values in creation order (needs KEY_QUERY_VALUE). Deleting
    // the value at index i moves the next one to i, so a loop that rereads i after a deletion
    // visits every value.
    RegResult<std::string> EnumKey(std::uint32_t index) const;
    RegResult<RegNamedValue> EnumValue(std::uint32_t index) const;

    bool valid() const { return hive_ != nullptr; }
    REGSAM access() const { return access_; }

private:
    RegKey(std::shared_ptr<RegistryHive> hive, std::int64_t id, REGSAM access, bool machine);

    std::shared_ptr<RegistryHive> hive_;
    std::int64_t id_ = 0;
    REGSAM access_ = 0;
    bool machine_ = false;
};

}  // namespace win
