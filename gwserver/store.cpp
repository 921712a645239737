#include "gwserver/store.h"

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace gw {
namespace {

// One use of a cached prepared statement: binds in order, steps, resets when done.
class Stmt {
public:
    explicit Stmt(sqlite3_stmt* s) : s_(s) {}
    ~Stmt() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& Bind(std::int64_t v) {
        Check(sqlite3_bind_int64(s_, ++n_, v));
        return *this;
    }
    Stmt& Bind(const std::string& v) {
        Check(sqlite3_bind_text(s_, ++n_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Stmt& BindBlob(const std::string& v) {
        Check(sqlite3_bind_blob64(s_, ++n_, v.data(), v.size(), SQLITE_STATIC));
        return *this;
    }
    Stmt& BindNullable(const std::optional<std::string>& v) {
        if (v) return Bind(*v);
        Check(sqlite3_bind_null(s_, ++n_));
        return *this;
    }
    // True while there is a row.
    bool Step() {
        int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(sqlite3_db_handle(s_)));
    }
    void Run() { Step(); }
    std::int64_t Int(int col) { return sqlite3_column_int64(s_, col); }
    bool IsNull(int col) { return sqlite3_column_type(s_, col) == SQLITE_NULL; }
    std::string Text(int col) {
        const void* p = sqlite3_column_blob(s_, col);
        int n = sqlite3_column_bytes(s_, col);
        return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n))
                 : std::string();
    }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK)
            throw std::runtime_error(std::string("database: ") +
                                     sqlite3_errmsg(sqlite3_db_handle(s_)));
    }
    sqlite3_stmt* s_;
    int n_ = 0;
};

constexpr const char* kMailboxColumns =
    "id, owner, name, class, uidvalidity, uidnext, modseq, changed_modseq";

Mailbox ReadMailbox(Stmt& s) {
    Mailbox m;
    m.id = s.Int(0);
    m.owner = s.Int(1);
    m.name = s.Text(2);
    if (!s.IsNull(3)) m.folder_class = s.Text(3);
    m.uidvalidity = static_cast<std::uint32_t>(s.Int(4));
    m.uidnext = static_cast<std::uint32_t>(s.Int(5));
    m.modseq = s.Int(6);
    m.changed_modseq = s.Int(7);
    return m;
}

User ReadUser(Stmt& s) {
    return User{s.Int(0), s.Text(1), s.Text(2), s.Text(3)};
}

}  // namespace

Store::Tx::Tx(Store& store, bool write) : store_(store), lock_(store.mutex_) {
    store_.Exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
    open_ = true;
}

Store::Tx::~Tx() {
    if (open_) sqlite3_exec(store_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Store::Tx::Commit() {
    store_.Exec("COMMIT");
    open_ = false;
}

Store::Store(const std::filesystem::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + file.string() + ": " + msg);
    }
    sqlite3_busy_timeout(db_, 30000);
    Exec("PRAGMA journal_mode=WAL");
    // A tagged OK promises the change survives; FULL syncs the log at every commit.
    Exec("PRAGMA synchronous=FULL");
    Exec("PRAGMA foreign_keys=ON");
    Migrate();
}

Store::~Store() {
    for (auto& [sql, stmt] : statements_)
        sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

void Store::Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw std::runtime_error(std::string("database: ") + msg + " (" + sql + ")");
    }
}

sqlite3_stmt* Store::Prepare(const char* sql) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
    statements_.emplace(sql, stmt);
    return stmt;
}

void Store::Migrate() {
    Tx tx(*this, true);
    std::int64_t version = 0;
    {
        Stmt s(Prepare("PRAGMA user_version"));
        if (s.Step()) version = s.Int(0);
    }
    if (version < 1) {
        Exec(R"(
CREATE TABLE settings(key TEXT PRIMARY KEY, value BLOB NOT NULL);
CREATE TABLE users(
  id INTEGER PRIMARY KEY,
  login TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password TEXT NOT NULL,
  full_name TEXT NOT NULL DEFAULT '',
  domain TEXT NOT NULL DEFAULT '');
CREATE TABLE mailboxes(
  id INTEGER PRIMARY KEY,
  owner INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  class TEXT,
  uidvalidity INTEGER NOT NULL,
  uidnext INTEGER NOT NULL,
  modseq INTEGER NOT NULL DEFAULT 1,
  UNIQUE(owner, name));
CREATE TABLE messages(
  id INTEGER PRIMARY KEY,
  mailbox INTEGER NOT NULL REFERENCES mailboxes(id) ON DELETE CASCADE,
  uid INTEGER NOT NULL,
  flags TEXT NOT NULL,
  internal_date INTEGER NOT NULL,
  zone INTEGER NOT NULL,
  size INTEGER NOT NULL,
  body BLOB NOT NULL,
  UNIQUE(mailbox, uid));
CREATE TABLE acl(
  mailbox INTEGER NOT NULL REFERENCES mailboxes(id) ON DELETE CASCADE,
  identifier TEXT NOT NULL,
  rights TEXT NOT NULL,
  PRIMARY KEY(mailbox, identifier));
CREATE TABLE subscriptions(
  user INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  PRIMARY KEY(user, name));
PRAGMA user_version = 1;
)");
        version = 1;
    }
    if (version < 2) {
        Exec(R"(
ALTER TABLE mailboxes ADD COLUMN changed_modseq INTEGER NOT NULL DEFAULT 0;
UPDATE mailboxes SET changed_modseq = modseq;
PRAGMA user_version = 2;
)");
    }
    tx.Commit();
}

std::optional<std::string> Store::GetSetting(Tx&, const std::string& key) {
    Stmt s(Prepare("SELECT value FROM settings WHERE key = ?"));
    s.Bind(key);
    if (!s.Step()) return std::nullopt;
    return s.Text(0);
}

void Store::SetSetting(Tx&, const std::string& key, const std::string& value) {
    Stmt s(Prepare("INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)"));
    s.Bind(key).BindBlob(value).Run();
}

bool Store::AddUser(Tx& tx, const std::string& login, const std::string& hash,
                    const std::string& full_name, const std::string& domain) {
    if (FindUser(tx, login)) return false;
    Stmt s(Prepare("INSERT INTO users(login, password, full_name, domain) VALUES(?, ?, ?, ?)"));
    s.Bind(login).Bind(hash).Bind(full_name).Bind(domain).Run();
    return true;
}

std::optional<User> Store::FindUser(Tx&, const std::string& login) {
    Stmt s(Prepare("SELECT id, login, full_name, domain FROM users WHERE login = ?"));
    s.Bind(login);
    if (!s.Step()) return std::nullopt;
    return ReadUser(s);
}

std::optional<User> Store::UserById(Tx&, std::int64_t id) {
    Stmt s(Prepare("SELECT id, login, full_name, domain FROM users WHERE id = ?"));
    s.Bind(id);
    if (!s.Step()) return std::nullopt;
    return ReadUser(s);
}

std::optional<std::string> Store::PasswordHash(Tx&, std::int64_t user) {
    Stmt s(Prepare("SELECT password FROM users WHERE id = ?"));
    s.Bind(user);
    if (!s.Step()) return std::nullopt;
    return s.Text(0);
}

void Store::SetPasswordHash(Tx&, std::int64_t user, const std::string& hash) {
    Stmt s(Prepare("UPDATE users SET password = ? WHERE id = ?"));
    s.Bind(hash).Bind(user).Run();
}

void Store::SetUserInfo(Tx&, std::int64_t user, const std::string& full_name,
                        const std::string& domain) {
    Stmt s(Prepare("UPDATE users SET full_name = ?, domain = ? WHERE id = ?"));
    s.Bind(full_name).Bind(domain).Bind(user).Run();
}

void Store::RemoveUser(Tx&, const User& user) {
    {
        Stmt s(Prepare("DELETE FROM acl WHERE identifier = ?"));
        s.Bind(user.login).Run();
    }
    Stmt s(Prepare("DELETE FROM users WHERE id = ?"));
    s.Bind(user.id).Run();
}

std::vector<User> Store::Users(Tx&) {
    Stmt s(Prepare("SELECT id, login, full_name, domain FROM users ORDER BY login"));
    std::vector<User> out;
    while (s.Step())
        out.push_back(ReadUser(s));
    return out;
}

std::vector<Mailbox> Store::AllMailboxes(Tx&) {
    static const std::string sql =
        std::string("SELECT ") + kMailboxColumns + " FROM mailboxes ORDER BY owner, name";
    Stmt s(Prepare(sql.c_str()));
    std::vector<Mailbox> out;
    while (s.Step())
        out.push_back(ReadMailbox(s));
    return out;
}

std::vector<Mailbox> Store::MailboxesOf(Tx&, std::int64_t owner) {
    static const std::string sql =
        std::string("SELECT ") + kMailboxColumns + " FROM mailboxes WHERE owner = ? ORDER BY name";
    Stmt s(Prepare(sql.c_str()));
    s.Bind(owner);
    std::vector<Mailbox> out;
    while (s.Step())
        out.push_back(ReadMailbox(s));
    return out;
}

std::optional<Mailbox> Store::FindMailbox(Tx&, std::int64_t owner, const std::string& name) {
    static const std::string sql =
        std::string("SELECT ") + kMailboxColumns + " FROM mailboxes WHERE owner = ? AND name = ?";
    Stmt s(Prepare(sql.c_str()));
    s.Bind(owner).Bind(name);
    if (!s.Step()) return std::nullopt;
    return ReadMailbox(s);
}

std::optional<Mailbox> Store::MailboxById(Tx&, std::int64_t id) {
    static const std::string sql =
        std::string("SELECT ") + kMailboxColumns + " FROM mailboxes WHERE id = ?";
    Stmt s(Prepare(sql.c_str()));
    s.Bind(id);
    if (!s.Step()) return std::nullopt;
    return ReadMailbox(s);
}

std::uint32_t Store::NextUidValidity(Tx& tx) {
    // Never reused, even after a mailbox of the same name was deleted.
    std::int64_t last = 0;
    if (auto v = GetSetting(tx, "uidvalidity")) last = std::stoll(*v);
    std::int64_t next =
        std::max<std::int64_t>(last + 1, static_cast<std::int64_t>(std::time(nullptr)));
    if (next > 0xFFFFFFFFll) next = 1;
    SetSetting(tx, "uidvalidity", std::to_string(next));
    return static_cast<std::uint32_t>(next);
}

bool Store::CreateMailbox(Tx& tx, std::int64_t owner, const std::string& name,
                          const std::optional<std::string>& folder_class,
                          const std::vector<AclEntry>& acl) {
    if (FindMailbox(tx, owner, name)) return false;
    std::uint32_t uidvalidity = NextUidValidity(tx);
    {
        Stmt s(
            Prepare("INSERT INTO mailboxes(owner, name, class, uidvalidity, uidnext) VALUES(?, ?, "
                    "?, ?, 1)"));
        s.Bind(owner).Bind(name).BindNullable(folder_class).Bind(uidvalidity).Run();
    }
    std::int64_t id = sqlite3_last_insert_rowid(db_);
    for (const AclEntry& e : acl)
        SetAcl(tx, id, e.identifier, e.rights);
    return true;
}

void Store::DeleteMailbox(Tx&, std::int64_t id) {
    Stmt s(Prepare("DELETE FROM mailboxes WHERE id = ?"));
    s.Bind(id).Run();
}

void Store::RenameMailbox(Tx&, std::int64_t id, const std::string& new_name) {
    Stmt s(
        Prepare("UPDATE mailboxes SET name = ?, modseq = modseq + 1, changed_modseq = modseq + 1 "
                "WHERE id = ?"));
    s.Bind(new_name).Bind(id).Run();
}

std::vector<AclEntry> Store::Acl(Tx&, std::int64_t mailbox) {
    Stmt s(Prepare("SELECT identifier, rights FROM acl WHERE mailbox = ? ORDER BY identifier"));
    s.Bind(mailbox);
    std::vector<AclEntry> out;
    while (s.Step())
        out.push_back(AclEntry{s.Text(0), s.Text(1)});
    return out;
}

void Store::SetAcl(Tx&, std::int64_t mailbox, const std::string& identifier,
                   const std::string& rights) {
    Stmt s(Prepare("INSERT OR REPLACE INTO acl(mailbox, identifier, rights) VALUES(?, ?, ?)"));
    s.Bind(mailbox).Bind(identifier).Bind(rights).Run();
}

void Store::DeleteAcl(Tx&, std::int64_t mailbox, const std::string& identifier) {
    Stmt s(Prepare("DELETE FROM acl WHERE mailbox = ? AND identifier = ?"));
    s.Bind(mailbox).Bind(identifier).Run();
}

std::vector<std::string> Store::Subscriptions(Tx&, std::int64_t user) {
    Stmt s(Prepare("SELECT name FROM subscriptions WHERE user = ? ORDER BY name"));
    s.Bind(user);
    std::vector<std::string> out;
    while (s.Step())
        out.push_back(s.Text(0));
    return out;
}

void Store::Subscribe(Tx&, std::int64_t user, const std::string& name) {
    Stmt s(Prepare("INSERT OR IGNORE INTO subscriptions(user, name) VALUES(?, ?)"));
    s.Bind(user).Bind(name).Run();
}

void Store::Unsubscribe(Tx&, std::int64_t user, const std::string& name) {
    Stmt s(Prepare("DELETE FROM subscriptions WHERE user = ? AND name = ?"));
    s.Bind(user).Bind(name).Run();
}

std::uint32_t Store::AppendMessage(Tx& tx, std::int64_t mailbox, const std::string& flags,
                                   const InternalDate& date, const std::string& text) {
    auto mb = MailboxById(tx, mailbox);
    if (!mb) throw std::runtime_error("append to a missing mailbox");
    std::uint32_t uid = mb->uidnext;
    {
        Stmt s(
            Prepare("INSERT INTO messages(mailbox, uid, flags, internal_date, zone, size, body) "
                    "VALUES(?, ?, ?, ?, ?, ?, ?)"));
        s.Bind(mailbox)
            .Bind(uid)
            .Bind(flags)
            .Bind(date.seconds)
            .Bind(date.offset_minutes)
            .Bind(static_cast<std::int64_t>(text.size()))
            .BindBlob(text)
            .Run();
    }
    Stmt s(Prepare("UPDATE mailboxes SET uidnext = ?, modseq = modseq + 1 WHERE id = ?"));
    s.Bind(static_cast<std::int64_t>(uid) + 1).Bind(mailbox).Run();
    return uid;
}

namespace {

std::vector<MessageInfo> ReadMessages(Stmt& s) {
    std::vector<MessageInfo> out;
    while (s.Step()) {
        out.push_back(MessageInfo{static_cast<std::uint32_t>(s.Int(0)), s.Text(1),
                                  InternalDate{s.Int(2), static_cast<int>(s.Int(3))},
                                  static_cast<std::uint32_t>(s.Int(4))});
    }
    return out;
}

}  // namespace

std::vector<MessageInfo> Store::Messages(Tx& tx, std::int64_t mailbox) {
    return MessagesAfter(tx, mailbox, 0);
}

std::vector<MessageInfo> Store::MessagesAfter(Tx&, std::int64_t mailbox, std::uint32_t uid) {
    Stmt s(
        Prepare("SELECT uid, flags, internal_date, zone, size FROM messages WHERE mailbox = ? "
                "AND uid > ? ORDER BY uid"));
    s.Bind(mailbox).Bind(uid);
    return ReadMessages(s);
}

std::optional<std::string> Store::MessageText(Tx&, std::int64_t mailbox, std::uint32_t uid) {
    Stmt s(Prepare("SELECT body FROM messages WHERE mailbox = ? AND uid = ?"));
    s.Bind(mailbox).Bind(uid);
    if (!s.Step()) return std::nullopt;
    return s.Text(0);
}

void Store::SetFlags(Tx&, std::int64_t mailbox, std::uint32_t uid, const std::string& flags) {
    Stmt s(Prepare("UPDATE messages SET flags = ? WHERE mailbox = ? AND uid = ?"));
    s.Bind(flags).Bind(mailbox).Bind(uid).Run();
}

void Store::DeleteMessage(Tx&, std::int64_t mailbox, std::uint32_t uid) {
    Stmt s(Prepare("DELETE FROM messages WHERE mailbox = ? AND uid = ?"));
    s.Bind(mailbox).Bind(uid).Run();
}

void Store::Touch(Tx&, std::int64_t mailbox) {
    Stmt s(Prepare(
        "UPDATE mailboxes SET modseq = modseq + 1, changed_modseq = modseq + 1 WHERE id = ?"));
    s.Bind(mailbox).Run();
}

}  // namespace gw
