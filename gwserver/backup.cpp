#include "gwserver/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "gwserver/options.h"

namespace gw {
namespace {

constexpr const char* kUsage = "usage: gwserver backup --data DIR FILE\n";

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

int Fail(const std::string& message) {
    std::cerr << "gwserver backup: " << message << "\n";
    return 1;
}

Database OpenDatabase(const std::filesystem::path& file, int flags, std::string& error) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK) {
        error = file.string() + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        return nullptr;
    }
    // The server holds write transactions briefly; wait for them rather than fail.
    sqlite3_busy_timeout(raw, 10000);
    return db;
}

// Copies every page of `source` into `target`; a step that meets a writer waits and goes on.
bool CopyPages(sqlite3* source, sqlite3* target, std::string& error) {
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    if (!backup) {
        error = sqlite3_errmsg(target);
        return false;
    }
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(backup, 256);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        error = sqlite3_errstr(rc);
        return false;
    }
    return true;
}

}  // namespace

int RunBackup(const std::vector<std::string>& args) {
    std::string error;
    auto o = Options::Parse(args, {"data"}, &error);
    if (!o || !o->Get("data") || o->positional.size() != 1) {
        if (!error.empty()) std::cerr << "gwserver: " << error << "\n";
        std::cerr << kUsage;
        return 2;
    }
    const std::filesystem::path source = std::filesystem::path(*o->Get("data")) / "gwserver.db";
    const std::filesystem::path target = o->positional[0];
    std::error_code ec;
    if (!std::filesystem::is_regular_file(source, ec))
        return Fail("no database at " + source.string());
    if (std::filesystem::equivalent(source, target, ec)) return Fail("FILE is the database itself");

    // Written under a temporary name, so that FILE is either the old copy or the whole new one.
    std::filesystem::path partial = target;
    partial += ".partial";
    std::filesystem::remove(partial, ec);
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return Fail("cannot create " + partial.string());
    ::close(fd);

    bool copied = false;
    {
        // Read-write, so that the reader can share the server's write-ahead log index.
        Database from = OpenDatabase(source, SQLITE_OPEN_READWRITE, error);
        Database to = from ? OpenDatabase(partial, SQLITE_OPEN_READWRITE, error) : nullptr;
        copied = from && to && CopyPages(from.get(), to.get(), error);
        // The copy stands alone: its pages go into the file itself, not into a log beside it.
        if (copied && sqlite3_exec(to.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr,
                                   nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(to.get());
            copied = false;
        }
    }
    if (!copied) {
        std::filesystem::remove(partial, ec);
        return Fail("cannot copy " + source.string() + ": " + error);
    }
    std::filesystem::rename(partial, target, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        return Fail("cannot write " + target.string() + ": " + ec.message());
    }
    std::cout << "gwserver: " << source.string() << " copied to " << target.string() << "\n";
    return 0;
}

}  // namespace gw
