#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gwserver/command_parser.h"
#include "gwserver/rights.h"
#include "gwserver/store.h"

namespace gw {

// One client's IMAP conversation, independent of the transport: the connection feeds it parsed
// commands and sends what it writes.
class Session {
public:
    enum class After { Continue, Close, StartTls };

    // What the connection offers: `secure` once TLS runs, `starttls` while it could start,
    // `loopback` for a peer on this machine (the only one that may log in without TLS).
    struct Link {
        bool secure = false;
        bool starttls = false;
        bool loopback = true;
        bool uidplus = true;
    };
    void SetLink(const Link& link) { link_ = link; }

    // `label` names the connection in log lines.
    Session(gw::Store& store, std::string label);

    // The greeting the server sends first.
    std::string Greeting() const;

    // Runs one command and appends every response line (untagged and tagged) to `out`.
    After Handle(const Command& cmd, std::string& out);

    // The tagged or untagged answer to input the parser refused.
    static std::string ParseErrorReply(const ParseError& error);

private:
    struct Reply {
        std::string status;  // OK, NO or BAD
        std::string text;
    };
    // A mailbox name as the client gave it, resolved to its owner.
    struct Target {
        std::int64_t owner = 0;
        std::string owner_login;
        std::string local;  // relative to the owner
    };
    struct Selected {
        std::int64_t mailbox = 0;
        std::string name;
        std::uint32_t uidvalidity = 0;
        bool read_only = false;
        std::int64_t known_modseq = 0;
        std::vector<MessageInfo> messages;  // message number - 1 -> message
    };

    Reply Dispatch(const Command& cmd, std::string& out, bool* close);
    Reply Login(const Command& cmd);
    Reply Select(const Command& cmd, std::string& out, bool read_only);
    Reply Create(const Command& cmd, std::optional<std::string> folder_class, bool with_class);
    Reply Delete(const Command& cmd);
    Reply Rename(const Command& cmd);
    Reply Subscribe(const Command& cmd, bool subscribe);
    Reply List(const Command& cmd, std::string& out, const char* kind);
    Reply Lsub(const Command& cmd, std::string& out);
    Reply Status(const Command& cmd, std::string& out);
    Reply Append(const Command& cmd);
    Reply Expunge(const Command& cmd, std::string& out, const Token* uid_set);
    Reply Close();
    Reply Search(const Command& cmd, const std::vector<Token>& args, bool uid, std::string& out);
    Reply Fetch(const Command& cmd, const std::vector<Token>& args, bool uid, std::string& out);
    Reply StoreFlags(const Command& cmd, const std::vector<Token>& args, bool uid,
                     std::string& out);
    Reply Copy(const Command& cmd, const std::vector<Token>& args, bool uid);
    Reply GetAcl(const Command& cmd, std::string& out);
    Reply SetAcl(const Command& cmd);
    Reply DeleteAcl(const Command& cmd);
    Reply MyRights(const Command& cmd, std::string& out);
    Reply ListRights(const Command& cmd, std::string& out);
    Reply GwInit(const Command& cmd, std::string& out);
    Reply GwUserList(const Command& cmd, std::string& out);
    Reply Swaplet(const Command& cmd, std::string& out);

    // Reports changes other sessions made to the selected mailbox. Expunges only when allowed.
    void SyncSelected(std::string& out, bool allow_expunge);

    std::optional<Target> Resolve(Store::Tx& tx, const std::string& name);
    std::string FullName(const Target& target) const;
    std::string FullName(const Mailbox& mailbox, const std::string& owner_login) const;
    Rights RightsOn(Store::Tx& tx, const Mailbox& mailbox);
    // Finds a mailbox the user may use with `needed`; otherwise sets *error to the NO answer
    // (a mailbox the user may not see is reported as missing).
    std::optional<Mailbox> Open(Store::Tx& tx, const std::string& name, Rights needed, Reply* error,
                                const char* missing_code = "NONEXISTENT", Target* target = nullptr);
    // The messages of the selected mailbox named by a set of message numbers or UIDs, as indexes.
    std::optional<std::vector<std::size_t>> Pick(const Token& set, bool uid) const;
    // Flags the user may set in a mailbox, from a flag list; unknown flags make it nullopt.
    static std::optional<std::vector<std::string>> ParseFlags(const std::vector<Token>& tokens);

    // The capability list for this connection's state.
    std::string Capabilities() const;
    bool LoginDisabled() const { return !link_.secure && !link_.loopback; }

    gw::Store& store_;
    std::string label_;
    Link link_;
    bool start_tls_ = false;  // the last command was an accepted STARTTLS
    std::optional<User> user_;
    std::optional<Selected> selected_;
};

}  // namespace gw
