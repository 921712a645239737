#include "platform/win/registry.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/win/desktop_root.h"
#include "platform/win/registry_hive.h"

namespace win {
namespace {

// -1: the environment decides; 0 or 1: set by SetLocalMachineReadOnly.
std::atomic<int> g_machineReadOnly{-1};

constexpr REGSAM kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

struct Location {
    std::shared_ptr<RegistryHive> hive;
    std::int64_t id = 0;
    bool machine = false;
};

// Finds or creates the keys of `path` below `id` without any rights check: used for the keys that
// always exist on Windows (the current user's key, Software\Classes).
std::int64_t EnsurePath(RegistryHive& hive, std::int64_t id, std::string_view path) {
    for (auto part : SplitKeyPath(path)) {
        if (auto child = hive.FindChild(id, part)) {
            id = *child;
            continue;
        }
        sql::Transaction transaction(hive.db());
        const auto child = hive.FindChild(id, part);  // another process may have been first
        id = child ? *child : hive.AddChild(id, part);
        transaction.Commit();
    }
    return id;
}

RegResult<Location> ResolveRoot(RootKey root) {
    const std::filesystem::path dir = DesktopDir("registry");
    if (dir.empty()) return Failed{ERROR_REGISTRY_IO_FAILED};
    const bool machine = root == RootKey::LocalMachine || root == RootKey::ClassesRoot;
    Location location{RegistryHive::Open(dir / (machine ? "machine.sqlite" : "users.sqlite")),
                      RegistryHive::kRootId, machine};
    std::lock_guard lock(location.hive->mutex());
    switch (root) {
        case RootKey::ClassesRoot:
            location.id = EnsurePath(*location.hive, location.id, "Software\\Classes");
            break;
        case RootKey::CurrentUser:
        case RootKey::Users: {
            // The logged-on user's hive is always present under HKEY_USERS.
            const std::int64_t user = EnsurePath(*location.hive, location.id, CurrentUserSid());
            if (root == RootKey::CurrentUser) location.id = user;
            break;
        }
        case RootKey::LocalMachine:
            break;
    }
    return location;
}

}  // namespace

void SetLocalMachineReadOnly(std::optional<bool> readOnly) {
    g_machineReadOnly = readOnly ? (*readOnly ? 1 : 0) : -1;
}

bool IsLocalMachineReadOnly() {
    const int forced = g_machineReadOnly;
    if (forced >= 0) return forced == 1;
    const char* value = std::getenv("FERNLINK_HKLM_READONLY");
    return value != nullptr && std::string_view(value) == "1";
}

std::string CurrentUserSid() {
    return "S-1-5-21-0-0-0-" + std::to_string(getuid());
}

RegKey::RegKey(std::shared_ptr<RegistryHive> hive, std::int64_t id, REGSAM access, bool machine)
    : hive_(std::move(hive)), id_(id), access_(access), machine_(machine) {}

namespace {

// Every call runs its body under the hive's lock and turns a failing hive file into an error code.
template <typename Body>
auto Guarded(RegistryHive& hive, Body&& body) -> decltype(body()) {
    try {
        std::lock_guard lock(hive.mutex());
        return body();
    } catch (const sql::SqliteError&) {
        if constexpr (std::is_same_v<decltype(body()), LSTATUS>) {
            return ERROR_REGISTRY_IO_FAILED;
        } else {
            return Failed{ERROR_REGISTRY_IO_FAILED};
        }
    }
}

}  // namespace

RegResult<RegKey> RegKey::Open(RootKey root, std::string_view path, REGSAM access) {
    RegResult<Location> location = [&]() -> RegResult<Location> {
        try {
            return ResolveRoot(root);
        } catch (const sql::SqliteError&) {
            return Failed{ERROR_REGISTRY_IO_FAILED};
        }
    }();
    if (!location) return Failed{location.error()};
    const RegKey base(location.value().hive, location.value().id, KEY_ALL_ACCESS,
                      location.value().machine);
    return base.OpenSubKey(path, access);
}

RegResult<RegKey> RegKey::Create(RootKey root, std::string_view path, REGSAM access,
                                 bool* created) {
    RegResult<RegKey> base = Open(root, "", KEY_READ | KEY_CREATE_SUB_KEY);
    if (!base && base.error() == ERROR_ACCESS_DENIED) {
        // A read-only machine hive may still hold the key: only creating it is refused.
        base = Open(root, "", KEY_READ);
    }
    if (!base) return Failed{base.error()};
    return base.value().CreateSubKey(path, access, created);
}

RegResult<RegKey> RegKey::OpenSubKey(std::string_view path, REGSAM access) const {
    if (!valid()) return Failed{ERROR_INVALID_HANDLE};
    if (machine_ && (access & kWriteRights) != 0 && IsLocalMachineReadOnly()) {
        return Failed{ERROR_ACCESS_DENIED};
    }
    return Guarded(*hive_, [&]() -> RegResult<RegKey> {
        if (!hive_->Exists(id_)) return Failed{ERROR_KEY_DELETED};
        std::int64_t id = id_;
        for (auto part : SplitKeyPath(path)) {
            auto child = hive_->FindChild(id, part);
            if (!child) return Failed{ERROR_FILE_NOT_FOUND};
            id = *child;
        }
        return RegKey(hive_, id, access, machine_);
    });
}

RegResult<RegKey> RegKey::CreateSubKey(std::string_view path, REGSAM access, bool* created) const {
    if (created != nullptr) *created = false;
    if (!valid()) return Failed{ERROR_INVALID_HANDLE};
    const bool readOnly = machine_ && IsLocalMachineReadOnly();
    if (readOnly && (access & kWriteRights) != 0) return Failed{ERROR_ACCESS_DENIED};
    return Guarded(*hive_, [&]() -> RegResult<RegKey> {
        sql::Transaction transaction(hive_->db());
        if (!hive_->Exists(id_)) return Failed{ERROR_KEY_DELETED};
        std::int64_t id = id_;
        bool made = false;
        for (auto part : SplitKeyPath(path)) {
            if (auto child = hive_->FindChild(id, part)) {
                id = *child;
                continue;
            }
            if ((access_ & KEY_CREATE_SUB_KEY) == 0 || readOnly) return Failed{ERROR_ACCESS_DENIED};
            id = hive_->AddChild(id, part);
            made = true;
        }
        transaction.Commit();
        if (created != nullptr) *created = made;
        return RegKey(hive_, id, access, machine_);
    });
}

RegResult<RegValue> RegKey::QueryValue(std::string_view name) const {
    if (!valid()) return Failed{ERROR_INVALID_HANDLE};
    if ((access_ & KEY_QUERY_VALUE) == 0) return Failed{ERROR_ACCESS_DENIED};
    return Guarded(*hive_, [&]() -> RegResult<RegValue> {
        if (!hive_->Exists(id_)) return Failed{ERROR_KEY_DELETED};
        auto value = hive_->Value(id_, name);
        if (!value) return Failed{ERROR_FILE_NOT_FOUND};
        return std::move(*value);
    });
}

RegResult<std::string> RegKey::QueryString(std::string_view name) const {
    auto value = QueryValue(name);
    if (!value) return Failed{value.error()};
    if (value.value().type != REG_SZ && value.value().type != REG_EXPAND_SZ) {
        return Failed{ERROR_UNSUPPORTED_TYPE};
    }
    std::string text = std::move(value).value().data;
    if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return text;
}

RegResult<DWORD> RegKey::QueryDword(std::string_view name) const {
    auto value = QueryValue(name);
    if (!value) return Failed{value.error()};
    const RegValue& v = value.value();
    if (v.type != REG_DWORD || v.data.size() != 4) return Failed{ERROR_UNSUPPORTED_TYPE};
    DWORD result = 0;
    for (int i = 3; i >= 0; --i)
        result = (result << 8) | static_cast<unsigned char>(v.data[i]);
    return result;
}

LSTATUS RegKey::SetValue(std::string_view name, DWORD type, std::string_view data) const {
    if (!valid()) return ERROR_INVALID_HANDLE;
    if ((access_ & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
    if (machine_ && IsLocalMachineReadOnly()) return ERROR_ACCESS_DENIED;
    return Guarded(*hive_, [&]() -> LSTATUS {
        sql::Transaction transaction(hive_->db());
        if (!hive_->Exists(id_)) return ERROR_KEY_DELETED;
        hive_->SetValue(id_, name, type, data);
        transaction.Commit();
        return ERROR_SUCCESS;
    });
}

LSTATUS RegKey::SetString(std::string_view name, std::string_view text) const {
    std::string data(text);
    data.push_back('\0');
    return SetValue(name, REG_SZ, data);
}

LSTATUS RegKey::SetDword(std::string_view name, DWORD value) const {
    std::string data(4, '\0');
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return SetValue(name, REG_DWORD, data);
}

LSTATUS RegKey::SetBinary(std::string_view name, std::string_view bytes) const {
    return SetValue(name, REG_BINARY, bytes);
}

LSTATUS RegKey::DeleteValue(std::string_view name) const {
    if (!valid()) return ERROR_INVALID_HANDLE;
    if ((access_ & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
    if (machine_ && IsLocalMachineReadOnly()) return ERROR_ACCESS_DENIED;
    return Guarded(*hive_, [&]() -> LSTATUS {
        sql::Transaction transaction(hive_->db());
        if (!hive_->Exists(id_)) return ERROR_KEY_DELETED;
        const bool deleted = hive_->DeleteValue(id_, name);
        transaction.Commit();
        return deleted ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

namespace {

LSTATUS DeleteBelow(RegistryHive& hive, std::int64_t start, bool machine, std::string_view path,
                    bool withSubkeys) {
    const auto parts = SplitKeyPath(path);
    if (parts.empty()) return ERROR_INVALID_PARAMETER;
    if (machine && IsLocalMachineReadOnly()) return ERROR_ACCESS_DENIED;
    return Guarded(hive, [&]() -> LSTATUS {
        sql::Transaction transaction(hive.db());
        if (!hive.Exists(start)) return ERROR_KEY_DELETED;
        std::int64_t id = start;
        for (auto part : parts) {
            auto child = hive.FindChild(id, part);
            if (!child) return ERROR_FILE_NOT_FOUND;
            id = *child;
        }
        if (!withSubkeys && hive.HasChildren(id)) return ERROR_ACCESS_DENIED;
        hive.DeleteKey(id);
        transaction.Commit();
        return ERROR_SUCCESS;
    });
}

}  // namespace

LSTATUS RegKey::DeleteSubKey(std::string_view path) const {
    if (!valid()) return ERROR_INVALID_HANDLE;
    return DeleteBelow(*hive_, id_, machine_, path, false);
}

LSTATUS RegKey::DeleteSubTree(std::string_view path) const {
    if (!valid()) return ERROR_INVALID_HANDLE;
    return DeleteBelow(*hive_, id_, machine_, path, true);
}

RegResult<std::string> RegKey::EnumKey(std::uint32_t index) const {
    if (!valid()) return Failed{ERROR_INVALID_HANDLE};
    if ((access_ & KEY_ENUMERATE_SUB_KEYS) == 0) return Failed{ERROR_ACCESS_DENIED};
    return Guarded(*hive_, [&]() -> RegResult<std::string> {
        if (!hive_->Exists(id_)) return Failed{ERROR_KEY_DELETED};
        auto name = hive_->ChildAt(id_, index);
        if (!name) return Failed{ERROR_NO_MORE_ITEMS};
        return std::move(*name);
    });
}

RegResult<RegNamedValue> RegKey::EnumValue(std::uint32_t index) const {
    if (!valid()) return Failed{ERROR_INVALID_HANDLE};
    if ((access_ & KEY_QUERY_VALUE) == 0) return Failed{ERROR_ACCESS_DENIED};
    return Guarded(*hive_, [&]() -> RegResult<RegNamedValue> {
        if (!hive_->Exists(id_)) return Failed{ERROR_KEY_DELETED};
        auto value = hive_->ValueAt(id_, index);
        if (!value) return Failed{ERROR_NO_MORE_ITEMS};
        return std::move(*value);
    });
}

}  // namespace win
