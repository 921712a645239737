#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/mapi/mapi_uid.h"
#include "platform/mapi/pst/named_props.h"
#include "platform/mapi/pst/sqlite.h"

namespace mapi::pst {

// The version of the store file layout this program writes and reads.
inline constexpr std::int64_t kSchemaVersion = 2;

// One open store file, shared by every object of every open of that file in the process. Each
// operation borrows a connection of its own, so readers never wait for a writer (WAL); writers
// are serialised here, and across processes by SQLite's write lock.
class StoreFile {
public:
    // Writes a new store file holding an empty root folder. Raises ProviderError:
    // MAPI_E_COLLISION when a file exists at `path`.
    static void Create(const std::filesystem::path& path, std::string_view display_name);

    // The open store file at `path`, checked on its first open in the process. Raises
    // ProviderError: MAPI_E_NOT_FOUND for a missing file, MAPI_E_CORRUPT_STORE for a file that is
    // not a store or is damaged, MAPI_E_VERSION for a store of a newer layout. Nothing is written
    // to a file that fails these checks.
    static std::shared_ptr<StoreFile> Open(const std::filesystem::path& path);

    ~StoreFile();

    const std::filesystem::path& path() const { return path_; }
    const MAPIUID& uid() const { return uid_; }
    std::int64_t root_id() const { return root_id_; }
    NamedPropMap& named() { return named_; }

    // Runs `body(Database&)` inside a read transaction (a consistent snapshot).
    template <class Body>
    auto Read(Body&& body) {
        Lease lease(*this);
        Transaction tx(*lease, Transaction::Kind::kRead);
        if constexpr (std::is_void_v<decltype(body(*lease))>) {
            body(*lease);
            tx.Commit();
        } else {
            auto result = body(*lease);
            tx.Commit();
            return result;
        }
    }

    // Runs `body(Database&)` inside a write transaction; everything it did is undone when it
    // raises.
    template <class Body>
    auto Write(Body&& body) {
        std::lock_guard writer(write_mutex_);
        Lease lease(*this);
        Transaction tx(*lease, Transaction::Kind::kWrite);
        if constexpr (std::is_void_v<decltype(body(*lease))>) {
            body(*lease);
            tx.Commit();
        } else {
            auto result = body(*lease);
            tx.Commit();
            return result;
        }
    }

    // A new object identifier, never handed out before in this file. Inside Write only.
    std::int64_t AllocateNode(Database& db);

private:
    // A connection taken from the pool for one operation.
    class Lease {
    public:
        explicit Lease(StoreFile& file) : file_(file), db_(file.Take()) {}
        ~Lease() { file_.Give(std::move(db_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Database& operator*() { return *db_; }

    private:
        StoreFile& file_;
        std::unique_ptr<Database> db_;
    };

    StoreFile(std::filesystem::path path, std::unique_ptr<Database> first);
    static std::unique_ptr<Database> Connect(const std::filesystem::path& path);
    std::unique_ptr<Database> Take();
    void Give(std::unique_ptr<Database> db);

    std::filesystem::path path_;
    MAPIUID uid_{};
    std::int64_t root_id_ = 0;
    NamedPropMap named_;
    std::mutex write_mutex_;
    std::mutex pool_mutex_;
    std::vector<std::unique_ptr<Database>> idle_;
};

}  // namespace mapi::pst
