#include "platform/mapi/pst/store_file.h"

#include <map>
#include <string>
#include <system_error>

#include "platform/mapi/flags.h"
#include "platform/mapi/pst/blob_codec.h"
#include "platform/mapi/pst/errors.h"
#include "platform/mapi/pst/store_ops.h"
#include "platform/mapi/tags.h"

namespace mapi::pst {
namespace {

// "FLPS" in the SQLite header marks a store file of this program.
constexpr std::int64_t kApplicationId = 0x464C5053;

constexpr const char* kSchema = R"sql(
CREATE TABLE store_meta(key TEXT PRIMARY KEY, value NOT NULL) WITHOUT ROWID;
CREATE TABLE folders(id INTEGER PRIMARY KEY, parent INTEGER, props BLOB NOT NULL);
CREATE INDEX folders_by_parent ON folders(parent);
CREATE TABLE messages(id INTEGER PRIMARY KEY, folder INTEGER NOT NULL, assoc INTEGER NOT NULL,
                      modified INTEGER NOT NULL, has_attach INTEGER NOT NULL,
                      props BLOB NOT NULL);
CREATE INDEX messages_by_folder ON messages(folder, assoc, id);
CREATE TABLE message_parts(id INTEGER NOT NULL, part INTEGER NOT NULL, data BLOB NOT NULL,
                           PRIMARY KEY(id, part));
CREATE TABLE named_props(id INTEGER PRIMARY KEY, guid BLOB NOT NULL, kind INTEGER NOT NULL,
                         lid INTEGER NOT NULL, name BLOB NOT NULL,
                         UNIQUE(guid, kind, lid, name));
)sql";

std::mutex g_registry_mutex;
std::map<std::string, std::weak_ptr<StoreFile>>& Registry() {
    static std::map<std::string, std::weak_ptr<StoreFile>> registry;
    return registry;
}

std::int64_t PragmaInt(Database& db, const char* sql) {
    auto stmt = db.Prepare(sql);
    return stmt.Step() ? stmt.Int(0) : 0;
}

void RemoveStoreFiles(const std::filesystem::path& path) {
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::remove(path.string() + suffix, ignored);
    }
}

// The tables and indexes of a store file, as SQLite describes them.
std::vector<std::string> Layout(Database& db) {
    std::vector<std::string> layout;
    auto stmt = db.Prepare(
        "SELECT type || '|' || name || '|' || tbl_name || '|' || ifnull(sql, '') "
        "FROM sqlite_schema ORDER BY type, name");
    while (stmt.Step())
        layout.emplace_back(stmt.Text(0));
    return layout;
}

// Layout 1 kept a message's content record in one row, rewritten whole on every save; layout 2
// keeps it in parts (WriteContentParts) so that a save writes only the parts that changed.
constexpr const char* kLayout1ContentTable =
    "CREATE TABLE message_content(id INTEGER PRIMARY KEY, data BLOB NOT NULL);";
constexpr const char* kLayout2ContentTable = R"sql(
CREATE TABLE message_parts(id INTEGER NOT NULL, part INTEGER NOT NULL, data BLOB NOT NULL,
                           PRIMARY KEY(id, part));
)sql";

// The layout a store file of `version` has, as SQLite describes it.
const std::vector<std::string>& ExpectedLayout(std::int64_t version) {
    static const std::vector<std::string> current = [] {
        auto db = Database::Open(":memory:", true);
        db->Exec(kSchema);
        return Layout(*db);
    }();
    static const std::vector<std::string> first = [] {
        auto db = Database::Open(":memory:", true);
        db->Exec(kSchema);
        db->Exec("DROP TABLE message_parts");
        db->Exec(kLayout1ContentTable);
        return Layout(*db);
    }();
    return version == 1 ? first : current;
}

// Brings a healthy store file of an earlier layout to the current one, in one transaction.
void Upgrade(Database& db) {
    Transaction tx(db, Transaction::Kind::kWrite);
    db.Exec(kLayout2ContentTable);
    {
        auto read = db.Prepare("SELECT id, data FROM message_content ORDER BY id");
        while (read.Step())
            WriteContentParts(db, read.Int(0), read.Blob(1), /*is_new=*/true);
    }
    db.Exec("DROP TABLE message_content");
    db.Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
    tx.Commit();
}

[[noreturn]] void NotAStore(const std::filesystem::path& path) {
    throw ProviderError(MAPI_E_CORRUPT_STORE, path.string() + " is not a personal-folders store");
}

}  // namespace

void StoreFile::Create(const std::filesystem::path& path, std::string_view display_name) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        throw ProviderError(MAPI_E_COLLISION, "a file already exists at " + path.string());
    }
    try {
        auto db = Database::Open(path, true);
        db->Exec("PRAGMA journal_mode=WAL");
        Transaction tx(*db, Transaction::Kind::kWrite);
        db->Exec(kSchema);
        auto uid = NewMapiUid();
        PropertyBag store_props;
        store_props.Set(String8Prop(PR_DISPLAY_NAME, std::string(display_name)));
        auto props = EncodePropertyList(store_props);
        PropertyBag root_props;
        root_props.Set(LongProp(PR_FOLDER_TYPE, FOLDER_ROOT));
        auto root = EncodePropertyList(root_props);

        db->Prepare("INSERT INTO store_meta VALUES('uid', ?1)")
            .Bind(1, std::span<const std::uint8_t>(uid))
            .Run();
        db->Prepare("INSERT INTO store_meta VALUES('props', ?1)")
            .Bind(1, std::span<const std::uint8_t>(props))
            .Run();
        db->Exec("INSERT INTO store_meta VALUES('root', 1)");
        db->Exec("INSERT INTO store_meta VALUES('next_node', 2)");
        db->Prepare("INSERT INTO folders(id, parent, props) VALUES(1, NULL, ?1)")
            .Bind(1, std::span<const std::uint8_t>(root))
            .Run();
        db->Exec(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str());
        db->Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
        tx.Commit();
    } catch (...) {
        RemoveStoreFiles(path);
        throw;
    }
}

std::unique_ptr<Database> StoreFile::Connect(const std::filesystem::path& path) {
    auto db = Database::Open(path, false);
    // WAL with NORMAL synchronisation: a commit is atomic and survives a killed process; only a
    // power loss may take back the last commits.
    db->Exec("PRAGMA synchronous=NORMAL");
    db->Exec("PRAGMA cell_size_check=ON");
    db->Exec("PRAGMA mmap_size=268435456");
    db->Exec("PRAGMA cache_size=-8192");
    return db;
}

std::shared_ptr<StoreFile> StoreFile::Open(const std::filesystem::path& path) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        throw ProviderError(MAPI_E_NOT_FOUND, "store file not found: " + path.string());
    }
    if (!std::filesystem::is_regular_file(status)) NotAStore(path);
    std::string key = std::filesystem::weakly_canonical(path, ec).string();
    if (ec) key = std::filesystem::absolute(path).string();

    std::lock_guard lock(g_registry_mutex);
    auto& registry = Registry();
    if (auto it = registry.find(key); it != registry.end()) {
        if (auto open = it->second.lock()) return open;
    }

    auto db = Database::Open(path, false);
    // Only reads until the file is known to be a healthy store of a layout we understand.
    std::int64_t application_id = 0;
    std::int64_t version = 0;
    try {
        application_id = PragmaInt(*db, "PRAGMA application_id");
        version = PragmaInt(*db, "PRAGMA user_version");
    } catch (const ProviderError& e) {
        if (e.code() != MAPI_E_CORRUPT_STORE) throw;
        NotAStore(path);
    }
    if (application_id != kApplicationId || version < 1) NotAStore(path);
    if (version > kSchemaVersion) {
        throw ProviderError(MAPI_E_VERSION,
                            path.string() + " was written by a newer version (layout " +
                                std::to_string(version) + "; this version reads layout " +
                                std::to_string(kSchemaVersion) + ")");
    }
    std::string verdict;
    try {
        {
            auto check = db->Prepare("PRAGMA quick_check");
            verdict = check.Step() ? std::string(check.Text(0)) : "no verdict";
        }
        if (verdict == "ok" && Layout(*db) != ExpectedLayout(version))
            verdict = "unexpected tables";
        if (verdict == "ok" && version < kSchemaVersion) Upgrade(*db);
    } catch (const ProviderError& e) {
        if (e.code() != MAPI_E_CORRUPT_STORE) throw;
        verdict = e.what();
    }
    if (verdict != "ok") {
        throw ProviderError(MAPI_E_CORRUPT_STORE, path.string() + " is damaged (" + verdict + ")");
    }

    std::shared_ptr<StoreFile> file(new StoreFile(path, std::move(db)));
    std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
    registry[key] = file;
    return file;
}

StoreFile::StoreFile(std::filesystem::path path, std::unique_ptr<Database> first)
    : path_(std::move(path)) {
    Database& db = *first;
    try {
        db.Exec("PRAGMA synchronous=NORMAL");
        db.Exec("PRAGMA cell_size_check=ON");
        db.Exec("PRAGMA mmap_size=268435456");
        db.Exec("PRAGMA cache_size=-8192");
        Transaction tx(db, Transaction::Kind::kRead);
        auto uid = db.Prepare("SELECT value FROM store_meta WHERE key='uid'");
        if (!uid.Step() || uid.Blob(0).size() != uid_.size()) ThrowCorrupt("no store identifier");
        std::copy(uid.Blob(0).begin(), uid.Blob(0).end(), uid_.begin());
        auto root = db.Prepare(
            "SELECT f.id FROM store_meta m JOIN folders f ON f.id = m.value "
            "WHERE m.key='root' AND f.parent IS NULL");
        if (!root.Step()) ThrowCorrupt("no root folder");
        root_id_ = root.Int(0);
        auto next = db.Prepare("SELECT value FROM store_meta WHERE key='next_node'");
        if (!next.Step()) ThrowCorrupt("no object counter");
    } catch (const ProviderError& e) {
        if (e.code() != MAPI_E_CORRUPT_STORE && e.code() != MAPI_E_CALL_FAILED) throw;
        throw ProviderError(MAPI_E_CORRUPT_STORE,
                            path_.string() + " is damaged (" + e.what() + ")");
    }
    // A healthy store whose journal mode was changed behind our back gets WAL back.
    std::string mode;
    {
        auto stmt = db.Prepare("PRAGMA journal_mode");
        if (stmt.Step()) mode = stmt.Text(0);
    }
    if (mode != "wal") db.Exec("PRAGMA journal_mode=WAL");
    idle_.push_back(std::move(first));
}

StoreFile::~StoreFile() = default;

std::unique_ptr<Database> StoreFile::Take() {
    {
        std::lock_guard lock(pool_mutex_);
        if (!idle_.empty()) {
            auto db = std::move(idle_.back());
            idle_.pop_back();
            return db;
        }
    }
    return Connect(path_);
}

void StoreFile::Give(std::unique_ptr<Database> db) {
    std::lock_guard lock(pool_mutex_);
    idle_.push_back(std::move(db));
}

std::int64_t StoreFile::AllocateNode(Database& db) {
    std::int64_t id = 0;
    {
        auto read = db.Prepare("SELECT value FROM store_meta WHERE key = 'next_node'");
        if (!read.Step()) ThrowCorrupt("no object counter");
        id = read.Int(0);
    }
    if (id <= 0 || id >= 0xFFFFFFFF) ThrowCorrupt("object counter out of range");
    auto write = db.Prepare("UPDATE store_meta SET value = ?1 WHERE key = 'next_node'");
    write.Bind(1, id + 1);
    write.Run();
    return id;
}

}  // namespace mapi::pst
