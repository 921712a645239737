#include "platform/mapi/pst/sqlite.h"

#include <sqlite3.h>

#include <utility>

#include "platform/mapi/pst/errors.h"

namespace mapi::pst {
namespace {

HRESULT CodeFor(int rc) {
    switch (rc & 0xFF) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT:
        case SQLITE_SCHEMA:
            return MAPI_E_CORRUPT_STORE;
        case SQLITE_FULL:
            return MAPI_E_NOT_ENOUGH_DISK;
        case SQLITE_IOERR:
            return MAPI_E_DISK_ERROR;
        case SQLITE_NOMEM:
            return MAPI_E_NOT_ENOUGH_MEMORY;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return MAPI_E_BUSY;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
        case SQLITE_AUTH:
            return MAPI_E_NO_ACCESS;
        case SQLITE_TOOBIG:
            return MAPI_E_TOO_BIG;
        default:
            return MAPI_E_CALL_FAILED;
    }
}

}  // namespace

Statement::Statement(Database& db, sqlite3_stmt* stmt, const char* cache_key)
    : db_(&db), stmt_(stmt), cache_key_(cache_key) {}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), cache_key_(other.cache_key_) {}

Statement::~Statement() {
    if (stmt_ == nullptr) return;
    if (cache_key_ != nullptr) {
        db_->Return(cache_key_, stmt_);
    } else {
        sqlite3_finalize(stmt_);
    }
}

Statement& Statement::Bind(int index, std::int64_t value) {
    db_->Check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Statement& Statement::Bind(int index, std::span<const std::uint8_t> blob) {
    // A zero-length blob must still bind as a blob, not as NULL.
    static const std::uint8_t kEmpty = 0;
    const void* data = blob.empty() ? &kEmpty : blob.data();
    db_->Check(sqlite3_bind_blob64(stmt_, index, data, blob.size(), SQLITE_STATIC));
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
    db_->Check(
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
    return *this;
}

bool Statement::Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    db_->Fail(rc);
}

void Statement::Run() {
    while (Step()) {
    }
}

std::int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::span<const std::uint8_t> Statement::Blob(int column) const {
    const void* data = sqlite3_column_blob(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    if (data == nullptr || size <= 0) return {};
    return {static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size)};
}

std::string_view Statement::Text(int column) const {
    const unsigned char* data = sqlite3_column_text(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    if (data == nullptr || size <= 0) return {};
    return {reinterpret_cast<const char*>(data), static_cast<std::size_t>(size)};
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::unique_ptr<Database> Database::Open(const std::filesystem::path& path, bool create) {
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close_v2(db);
        throw ProviderError(CodeFor(rc), "cannot open " + path.string() + ": " + message);
    }
    sqlite3_extended_result_codes(db, 1);
    // Another process may hold the write lock for a moment (a second program on the same store).
    sqlite3_busy_timeout(db, 10000);
    return std::unique_ptr<Database>(new Database(db));
}

Database::~Database() {
    for (auto& [sql, cached] : cache_)
        sqlite3_finalize(cached.stmt);
    sqlite3_close_v2(db_);
}

Statement Database::Prepare(const char* sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end() && !it->second.in_use) {
        it->second.in_use = true;
        return Statement(*this, it->second.stmt, sql);
    }
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr));
    if (it == cache_.end()) {
        cache_.emplace(sql, Cached{stmt, true});
        return Statement(*this, stmt, sql);
    }
    return Statement(*this, stmt, nullptr);  // the cached one is busy (a nested query)
}

void Database::Return(const char* cache_key, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    cache_[cache_key].in_use = false;
}

void Database::Exec(const char* sql) {
    Check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr));
}

void Database::Fail(int rc) const {
    throw ProviderError(CodeFor(rc), std::string("store database: ") + sqlite3_errmsg(db_));
}

std::int64_t Database::Changes() const {
    return sqlite3_changes64(db_);
}

Transaction::Transaction(Database& db, Kind kind) : db_(db) {
    db_.Prepare(kind == Kind::kWrite ? "BEGIN IMMEDIATE" : "BEGIN").Run();
}

Transaction::~Transaction() {
    if (!open_ || sqlite3_get_autocommit(db_.db_)) return;  // already ended by a failure
    try {
        db_.Prepare("ROLLBACK").Run();
    } catch (const ProviderError&) {
        // Nothing more can be done; the connection rolls back when it closes.
    }
}

void Transaction::Commit() {
    db_.Prepare("COMMIT").Run();
    open_ = false;
}

}  // namespace mapi::pst
