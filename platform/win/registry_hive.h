#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/registry.h"
#include "platform/win/sqlite_db.h"

namespace win {

// One hive file: a tree of keys (by id) with their values. Callers hold mutex() around each
// operation and a write transaction around changes. Database failures throw sql::SqliteError.
class RegistryHive {
public:
    static constexpr std::int64_t kRootId = 1;

    // The hive stored in `file`, shared by every open key of this process that uses that file.
    static std::shared_ptr<RegistryHive> Open(const std::filesystem::path& file);

    explicit RegistryHive(const std::filesystem::path& file);

    std::mutex& mutex() { return mutex_; }
    sql::Database& db() { return db_; }

    bool Exists(std::int64_t id);
    std::optional<std::int64_t> FindChild(std::int64_t parent, std::string_view name);
    std::int64_t AddChild(std::int64_t parent, std::string_view name);
    bool HasChildren(std::int64_t id);
    void DeleteKey(std::int64_t id);  // with everything below it
    std::optional<std::string> ChildAt(std::int64_t id, std::uint32_t index);

    std::optional<RegValue> Value(std::int64_t id, std::string_view name);
    void SetValue(std::int64_t id, std::string_view name, DWORD type, std::string_view data);
    bool DeleteValue(std::int64_t id, std::string_view name);
    std::optional<RegNamedValue> ValueAt(std::int64_t id, std::uint32_t index);

private:
    std::mutex mutex_;
    sql::Database db_;
};

// Splits "A\B\\C\" into {"A", "B", "C"}: empty components are skipped.
std::vector<std::string_view> SplitKeyPath(std::string_view path);

}  // namespace win
