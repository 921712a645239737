#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace mapi::pst {

class Database;

// A prepared statement borrowed from its database's cache; reset when it goes out of scope.
// Failures of SQLite raise ProviderError with the matching MAPI code.
class Statement {
public:
    // `cache_key` is the SQL literal the statement is cached under, nullptr for an uncached one.
    Statement(Database& db, sqlite3_stmt* stmt, const char* cache_key);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    ~Statement();

    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, std::span<const std::uint8_t> blob);
    Statement& Bind(int index, std::string_view text);

    // Runs to the next row: true when a row is there, false when done.
    bool Step();
    // Runs a statement that returns no rows.
    void Run();

    std::int64_t Int(int column) const;
    // Valid until the next Step or the end of the statement.
    std::span<const std::uint8_t> Blob(int column) const;
    std::string_view Text(int column) const;
    bool IsNull(int column) const;

private:
    Database* db_;
    sqlite3_stmt* stmt_;
    const char* cache_key_;
};

// One SQLite connection with a cache of prepared statements keyed by their SQL text (string
// literals). Used by one thread at a time.
class Database {
public:
    // Opens an existing file (create: a new one). Raises ProviderError on failure.
    static std::unique_ptr<Database> Open(const std::filesystem::path& path, bool create);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A statement for `sql`, which must be a string literal (it keys the cache).
    Statement Prepare(const char* sql);
    void Exec(const char* sql);

    // Raises ProviderError for a failing SQLite result code.
    [[noreturn]] void Fail(int rc) const;
    void Check(int rc) const {
        if (rc != 0) Fail(rc);
    }

    std::int64_t Changes() const;

private:
    friend class Statement;
    friend class Transaction;
    explicit Database(sqlite3* db) : db_(db) {}
    void Return(const char* cache_key, sqlite3_stmt* stmt);

    sqlite3* db_;
    struct Cached {
        sqlite3_stmt* stmt = nullptr;
        bool in_use = false;
    };
    std::unordered_map<const char*, Cached> cache_;
};

// A transaction on one connection: rolled back unless committed. Immediate transactions take the
// write lock at once.
class Transaction {
public:
    enum class Kind { kRead, kWrite };
    Transaction(Database& db, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit();

private:
    Database& db_;
    bool open_ = true;
};

}  // namespace mapi::pst
