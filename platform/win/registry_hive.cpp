#include "platform/win/registry_hive.h"

#include <map>

namespace win {
namespace {

// AUTOINCREMENT keeps the id of a deleted key from being given to a new one, so a key handle that
// outlives its key reports ERROR_KEY_DELETED instead of reaching a stranger. NOCASE folds ASCII
// letters only, which is the comparison the registry stand-in promises.
constexpr std::string_view kSchema = R"sql(
CREATE TABLE IF NOT EXISTS reg_key(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER REFERENCES reg_key(id) ON DELETE CASCADE,
    name TEXT NOT NULL COLLATE NOCASE,
    UNIQUE(parent, name));
CREATE TABLE IF NOT EXISTS reg_value(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    key INTEGER NOT NULL REFERENCES reg_key(id) ON DELETE CASCADE,
    name TEXT NOT NULL COLLATE NOCASE,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE(key, name));
INSERT OR IGNORE INTO reg_key(id, parent, name) VALUES(1, NULL, '');
PRAGMA user_version = 1;
)sql";

}  // namespace

std::shared_ptr<RegistryHive> RegistryHive::Open(const std::filesystem::path& file) {
    static std::mutex cacheMutex;
    static std::map<std::filesystem::path, std::weak_ptr<RegistryHive>> cache;
    std::lock_guard lock(cacheMutex);
    if (auto it = cache.find(file); it != cache.end()) {
        if (auto hive = it->second.lock()) return hive;
    }
    std::erase_if(cache, [](const auto& entry) { return entry.second.expired(); });
    auto hive = std::make_shared<RegistryHive>(file);
    cache[file] = hive;
    return hive;
}

RegistryHive::RegistryHive(const std::filesystem::path& file) : db_(file) {
    sql::Transaction transaction(db_);
    db_.Execute(kSchema);
    transaction.Commit();
}

bool RegistryHive::Exists(std::int64_t id) {
    sql::Statement query(db_, "SELECT 1 FROM reg_key WHERE id = ?1");
    return query.Bind(1, id).Step();
}

std::optional<std::int64_t> RegistryHive::FindChild(std::int64_t parent, std::string_view name) {
    sql::Statement query(db_, "SELECT id FROM reg_key WHERE parent = ?1 AND name = ?2");
    if (!query.Bind(1, parent).Bind(2, name).Step()) return std::nullopt;
    return query.ColumnInt(0);
}

std::int64_t RegistryHive::AddChild(std::int64_t parent, std::string_view name) {
    sql::Statement insert(db_, "INSERT INTO reg_key(parent, name) VALUES(?1, ?2)");
    insert.Bind(1, parent).Bind(2, name).Run();
    return db_.LastInsertRowId();
}

bool RegistryHive::HasChildren(std::int64_t id) {
    sql::Statement query(db_, "SELECT 1 FROM reg_key WHERE parent = ?1 LIMIT 1");
    return query.Bind(1, id).Step();
}

void RegistryHive::DeleteKey(std::int64_t id) {
    sql::Statement remove(db_, "DELETE FROM reg_key WHERE id = ?1");
    remove.Bind(1, id).Run();
}

std::optional<std::string> RegistryHive::ChildAt(std::int64_t id, std::uint32_t index) {
    sql::Statement query(
        db_, "SELECT name FROM reg_key WHERE parent = ?1 ORDER BY name, id LIMIT 1 OFFSET ?2");
    if (!query.Bind(1, id).Bind(2, static_cast<std::int64_t>(index)).Step()) return std::nullopt;
    return query.ColumnText(0);
}

std::optional<RegValue> RegistryHive::Value(std::int64_t id, std::string_view name) {
    sql::Statement query(db_, "SELECT type, data FROM reg_value WHERE key = ?1 AND name = ?2");
    if (!query.Bind(1, id).Bind(2, name).Step()) return std::nullopt;
    return RegValue{static_cast<DWORD>(query.ColumnInt(0)), query.ColumnBlob(1)};
}

void RegistryHive::SetValue(std::int64_t id, std::string_view name, DWORD type,
                            std::string_view data) {
    // An upsert, not a replace: the row keeps its id and so its place in the enumeration.
    sql::Statement upsert(db_,
                          "INSERT INTO reg_value(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
                          "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, "
                          "data = excluded.data");
    upsert.Bind(1, id).Bind(2, name).Bind(3, static_cast<std::int64_t>(type)).BindBlob(4, data);
    upsert.Run();
}

bool RegistryHive::DeleteValue(std::int64_t id, std::string_view name) {
    sql::Statement remove(db_, "DELETE FROM reg_value WHERE key = ?1 AND name = ?2");
    remove.Bind(1, id).Bind(2, name).Run();
    return db_.Changes() > 0;
}

std::optional<RegNamedValue> RegistryHive::ValueAt(std::int64_t id, std::uint32_t index) {
    sql::Statement query(
        db_, "SELECT name, type, data FROM reg_value WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
    if (!query.Bind(1, id).Bind(2, static_cast<std::int64_t>(index)).Step()) return std::nullopt;
    return RegNamedValue{query.ColumnText(0), static_cast<DWORD>(query.ColumnInt(1)),
                         query.ColumnBlob(2)};
}

std::vector<std::string_view> SplitKeyPath(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const auto slash = path.find('\\');
        const auto part = path.substr(0, slash);
        if (!part.empty()) parts.push_back(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

}  // namespace win
