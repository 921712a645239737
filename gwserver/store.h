#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gwserver/imap_text.h"

struct sqlite3;
struct sqlite3_stmt;

namespace gw {

struct User {
    std::int64_t id = 0;
    std::string login;
    std::string full_name;
    std::string domain;
};

// A mailbox; `name` is relative to its owner ("INBOX", "Contacts/Work").
struct Mailbox {
    std::int64_t id = 0;
    std::int64_t owner = 0;
    std::string name;
    std::optional<std::string> folder_class;
    std::uint32_t uidvalidity = 0;
    std::uint32_t uidnext = 1;
    std::int64_t modseq = 0;  // grows with every change to the mailbox's messages
    // The modseq of the last change other than an append (flags, expunge, rename): a session
    // that knows a later modseq has only new messages to learn about.
    std::int64_t changed_modseq = 0;
};

struct MessageInfo {
    std::uint32_t uid = 0;
    std::string flags;  // canonical flags separated by single spaces
    InternalDate date;
    std::uint32_t size = 0;
};

struct AclEntry {
    std::string identifier;
    std::string rights;
};

// The server's durable state in one SQLite file: users, mailboxes, messages, ACLs, subscriptions
// and settings. One object serves all threads of the process; other processes (the administration
// commands) may use the same file at the same time.
//
// Every access happens inside a Tx, which holds the object's lock and one SQLite transaction; the
// data functions take the Tx as proof of that.
class Store {
public:
    class Tx {
    public:
        Tx(Tx&&) = delete;
        ~Tx();
        // Makes the changes durable; without it the destructor rolls them back.
        void Commit();

    private:
        friend class Store;
        Tx(Store& store, bool write);
        Store& store_;
        std::unique_lock<std::mutex> lock_;
        bool open_ = false;
    };

    // Opens or creates the database (creating the schema); throws std::runtime_error on failure.
    explicit Store(const std::filesystem::path& file);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // A read transaction (consistent snapshot) or a write transaction (taken at once, so it never
    // fails half-way for lack of the write lock).
    [[nodiscard]] Tx Read() { return Tx(*this, false); }
    [[nodiscard]] Tx Write() { return Tx(*this, true); }

    // Settings: small named values and blobs.
    std::optional<std::string> GetSetting(Tx&, const std::string& key);
    void SetSetting(Tx&, const std::string& key, const std::string& value);

    // Users. Logins are unique ignoring ASCII case and found ignoring it.
    [[nodiscard]] bool AddUser(Tx&, const std::string& login, const std::string& password_hash,
                               const std::string& full_name, const std::string& domain);
    std::optional<User> FindUser(Tx&, const std::string& login);
    std::optional<User> UserById(Tx&, std::int64_t id);
    std::optional<std::string> PasswordHash(Tx&, std::int64_t user);
    void SetPasswordHash(Tx&, std::int64_t user, const std::string& hash);
    void SetUserInfo(Tx&, std::int64_t user, const std::string& full_name,
                     const std::string& domain);
    // Removes the user with everything the user owns and every ACL entry naming the user.
    void RemoveUser(Tx&, const User& user);
    std::vector<User> Users(Tx&);  // by login

    // Mailboxes.
    std::vector<Mailbox> AllMailboxes(Tx&);
    std::vector<Mailbox> MailboxesOf(Tx&, std::int64_t owner);
    std::optional<Mailbox> FindMailbox(Tx&, std::int64_t owner, const std::string& name);
    std::optional<Mailbox> MailboxById(Tx&, std::int64_t id);
    // Creates a mailbox with a fresh UIDVALIDITY; false when the name is taken.
    [[nodiscard]] bool CreateMailbox(Tx&, std::int64_t owner, const std::string& name,
                                     const std::optional<std::string>& folder_class,
                                     const std::vector<AclEntry>& acl);
    void DeleteMailbox(Tx&, std::int64_t id);
    void RenameMailbox(Tx&, std::int64_t id, const std::string& new_name);

    // ACL entries of a mailbox, by identifier.
    std::vector<AclEntry> Acl(Tx&, std::int64_t mailbox);
    void SetAcl(Tx&, std::int64_t mailbox, const std::string& identifier,
                const std::string& rights);
    void DeleteAcl(Tx&, std::int64_t mailbox, const std::string& identifier);

    // Subscriptions hold full names as the user sees them.
    std::vector<std::string> Subscriptions(Tx&, std::int64_t user);
    void Subscribe(Tx&, std::int64_t user, const std::string& name);
    void Unsubscribe(Tx&, std::int64_t user, const std::string& name);

    // Messages. AppendMessage takes the mailbox's next UID and returns it.
    std::uint32_t AppendMessage(Tx&, std::int64_t mailbox, const std::string& flags,
                                const InternalDate& date, const std::string& text);
    std::vector<MessageInfo> Messages(Tx&, std::int64_t mailbox);  // by UID
    // The messages whose UID is above `uid`, by UID.
    std::vector<MessageInfo> MessagesAfter(Tx&, std::int64_t mailbox, std::uint32_t uid);
    std::optional<std::string> MessageText(Tx&, std::int64_t mailbox, std::uint32_t uid);
    void SetFlags(Tx&, std::int64_t mailbox, std::uint32_t uid, const std::string& flags);
    void DeleteMessage(Tx&, std::int64_t mailbox, std::uint32_t uid);
    // Marks the mailbox changed for every session that has it selected.
    void Touch(Tx&, std::int64_t mailbox);

private:
    sqlite3_stmt* Prepare(const char* sql);
    void Exec(const char* sql);
    void Migrate();
    std::uint32_t NextUidValidity(Tx&);

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::map<const char*, sqlite3_stmt*> statements_;
};

}  // namespace gw
