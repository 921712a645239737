/*
 * Runs one IMAP client conversation over the `Store`: `Handle` sends each parsed command through
 * `Dispatch` to a per-command method, then reports what other sessions changed in the selected
 * mailbox before the tagged reply is added. The state shared across calls is the logged-in
 * `user_`, the cached `selected_` mailbox (its message list maps message numbers to UIDs) and the
 * pending STARTTLS flag. Commands before LOGIN are limited to CAPABILITY, NOOP, LOGOUT, STARTTLS
 * and LOGIN. Access checks go through `Resolve`, `RightsOn` and `Open`, which map a client's
 * mailbox name to its owner and combine owner status with ACL entries.
 */
#include "gwserver/session.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "gwserver/imap_text.h"
#include "gwserver/log.h"
#include "gwserver/mailbox_names.h"
#include "gwserver/password.h"
#include "gwserver/sequence_set.h"
#include "gwserver/session_util.h"

namespace gw {

namespace {

// The base list is cut down or extended per connection by `Capabilities`.
constexpr const char* kCapabilities = "IMAP4rev1 LITERAL+ UIDPLUS NAMESPACE ACL XGROUPWARE";

// An empty `user` is never an owner, so callers can use this before login without a separate
// check.
bool IsOwnerOf(const std::optional<User>& user, const Mailbox& mb) {
    return user && user->id == mb.owner;
}

}  // namespace

Session::Session(Store& store, std::string label) : store_(store), label_(std::move(label)) {}

std::string Session::Greeting() const {
    return "* OK [CAPABILITY " + Capabilities() + "] GroupWare IMAP server ready\r\n";
}

std::string Session::Capabilities() const {
    std::string caps = kCapabilities;
    // Removes exactly the eight characters of " UIDPLUS", including its leading space.
    if (!link_.uidplus) caps.erase(caps.find(" UIDPLUS"), 8);
    // STARTTLS is offered only while the link could still upgrade, is not yet secure and nobody
    // has logged in.
    if (link_.starttls && !link_.secure && !user_) caps += " STARTTLS";
    // A password must not cross the network in clear.
    if (LoginDisabled()) caps += " LOGINDISABLED";
    return caps;
}

// TooBig keeps the client's tag and answers NO; Fatal ends the connection with an untagged BYE;
// Bad and any other kind fall through to a tagged BAD.
std::string Session::ParseErrorReply(const ParseError& error) {
    switch (error.kind) {
        case ParseError::Kind::TooBig:
            return error.tag + " NO [TOOBIG] " + error.text + "\r\n";
        case ParseError::Kind::Fatal:
            return "* BYE " + error.text + "\r\n";
        case ParseError::Kind::Bad:
            break;
    }
    return error.tag + " BAD " + error.text + "\r\n";
}

// Any exception from a command turns into a NO reply and is logged, so one failing command does
// not end the session.
Session::After Session::Handle(const Command& cmd, std::string& out) {
    bool close = false;
    Reply reply;
    try {
        reply = Dispatch(cmd, out, &close);
    } catch (const std::exception& e) {
        LogLine(label_ + " error in " + cmd.name + ": " + e.what());
        reply = {"NO", "Internal server error"};
    }
    // Changes are reported after every command except LOGOUT-like closes and BAD replies, while a
    // mailbox is selected.
    if (selected_ && !close && reply.status != "BAD") {
        // Expunges may not be reported during FETCH, STORE and SEARCH by message number.
        bool by_number = cmd.name == "FETCH" || cmd.name == "STORE" || cmd.name == "SEARCH";
        try {
            // FETCH, STORE and SEARCH by number get flag and EXISTS updates but no EXPUNGE, so
            // message numbers stay stable during those commands; the held-back expunges come out
            // after a later command.
            SyncSelected(out, !by_number);
        } catch (const std::exception& e) {
            LogLine(label_ + " error while reporting changes: " + e.what());
        }
        // SyncSelected clears `selected_` when the mailbox vanished or its UIDVALIDITY changed;
        // the session cannot continue and is closed.
        if (!selected_) {
            out += "* BYE The selected mailbox was deleted\r\n";
            close = true;
        }
    }
    // The tagged line always comes last, after every untagged response the command and the sync
    // produced.
    out += cmd.tag + " " + reply.status + " " + reply.text + "\r\n";
    if (close) return After::Close;
    // The StartTls result is returned once, after the OK for STARTTLS is already in `out`, so the
    // client sees the OK before the handshake.
    if (start_tls_) {
        start_tls_ = false;
        return After::StartTls;
    }
    return After::Continue;
}

Session::Reply Session::Dispatch(const Command& cmd, std::string& out, bool* close) {
    const std::string& n = cmd.name;
    const auto& a = cmd.args;
    if (n == "CAPABILITY") {
        if (!a.empty()) return {"BAD", "CAPABILITY takes no arguments"};
        out += "* CAPABILITY " + Capabilities() + "\r\n";
        return {"OK", "CAPABILITY completed"};
    }
    if (n == "NOOP") return {"OK", "NOOP completed"};
    if (n == "LOGOUT") {
        out += "* BYE Logging out\r\n";
        *close = true;
        return {"OK", "LOGOUT completed"};
    }
    if (n == "STARTTLS") {
        if (!a.empty()) return {"BAD", "STARTTLS takes no arguments"};
        // Refused once TLS runs, when the link cannot upgrade, or after login.
        if (link_.secure || !link_.starttls || user_) return {"BAD", "STARTTLS not available"};
        start_tls_ = true;
        return {"OK", "Begin TLS negotiation now"};
    }
    // Before login only LOGIN is accepted here; AUTHENTICATE is answered NO since no mechanism is
    // implemented.
    if (!user_) {
        if (n == "LOGIN" && LoginDisabled()) {
            return {"NO", "[PRIVACYREQUIRED] LOGIN needs TLS on this connection (STARTTLS)"};
        }
        if (n == "LOGIN") return Login(cmd);
        if (n == "AUTHENTICATE") return {"NO", "Unsupported authentication mechanism"};
        return {"BAD", "Log in first"};
    }
    if (n == "LOGIN" || n == "AUTHENTICATE") return {"BAD", "Already logged in"};
    if (n == "SELECT") return Select(cmd, out, false);
    if (n == "EXAMINE") return Select(cmd, out, true);
    if (n == "CREATE") return Create(cmd, std::nullopt, false);
    if (n == "XGWCREATE") return Create(cmd, std::nullopt, true);
    if (n == "DELETE") return Delete(cmd);
    if (n == "RENAME") return Rename(cmd);
    if (n == "SUBSCRIBE") return Subscribe(cmd, true);
    if (n == "UNSUBSCRIBE") return Subscribe(cmd, false);
    if (n == "LIST") return List(cmd, out, "LIST");
    if (n == "XGWLIST") return List(cmd, out, "XGWLIST");
    if (n == "LSUB") return Lsub(cmd, out);
    if (n == "STATUS") return Status(cmd, out);
    if (n == "APPEND") return Append(cmd);
    if (n == "GETACL") return GetAcl(cmd, out);
    if (n == "SETACL") return SetAcl(cmd);
    if (n == "DELETEACL") return DeleteAcl(cmd);
    if (n == "MYRIGHTS") return MyRights(cmd, out);
    if (n == "LISTRIGHTS") return ListRights(cmd, out);
    if (n == "NAMESPACE") {
        out += "* NAMESPACE ((\"\" \"/\")) ((\"user/\" \"/\")) NIL\r\n";
        return {"OK", "NAMESPACE completed"};
    }
    if (n == "XGWINIT") return GwInit(cmd, out);
    if (n == "XGWUSERLIST") return GwUserList(cmd, out);
    if (n == "XSWAPLET") return Swaplet(cmd, out);
    // These commands all need a selected mailbox, checked once here before the specific handler.
    if (n == "CHECK" || n == "CLOSE" || n == "EXPUNGE" || n == "SEARCH" || n == "FETCH" ||
        n == "STORE" || n == "COPY" || n == "UID") {
        if (!selected_) return {"BAD", "No mailbox selected"};
        if (n == "CHECK") return {"OK", "CHECK completed"};
        if (n == "CLOSE") return Close();
        if (n == "EXPUNGE") {
            if (!a.empty()) return {"BAD", "EXPUNGE takes no arguments"};
            return Expunge(cmd, out, nullptr);
        }
        if (n == "SEARCH") return Search(cmd, a, false, out);
        if (n == "FETCH") return Fetch(cmd, a, false, out);
        if (n == "STORE") return StoreFlags(cmd, a, false, out);
        if (n == "COPY") return Copy(cmd, a, false);
        // UID <command> <arguments>
        if (a.empty() || a[0].kind != Token::Kind::Atom) return {"BAD", "UID needs a command"};
        std::string sub = Upper(a[0].text);
        std::vector<Token> rest(a.begin() + 1, a.end());
        if (sub == "FETCH") return Fetch(cmd, rest, true, out);
        if (sub == "STORE") return StoreFlags(cmd, rest, true, out);
        if (sub == "SEARCH") return Search(cmd, rest, true, out);
        if (sub == "COPY") return Copy(cmd, rest, true);
        if (sub == "EXPUNGE") {
            // UID EXPUNGE takes exactly one token, the UID set.
            if (rest.size() != 1) return {"BAD", "UID EXPUNGE needs a UID set"};
            return Expunge(cmd, out, &rest[0]);
        }
        return {"BAD", "Unknown UID command"};
    }
    return {"BAD", "Unknown command"};
}

// ---- authentication ----

Session::Reply Session::Login(const Command& cmd) {
    // Both arguments must be astrings; a count or type mismatch gives the same BAD.
    if (cmd.args.size() != 2) return {"BAD", "LOGIN needs a user name and a password"};
    auto login = AStr(cmd.args[0]);
    auto password = AStr(cmd.args[1]);
    if (!login || !password) return {"BAD", "LOGIN needs a user name and a password"};
    std::optional<User> user;
    bool ok = false;
    {
        auto tx = store_.Read();
        user = store_.FindUser(tx, *login);
        if (user) {
            auto hash = store_.PasswordHash(tx, user->id);
            // A user with no stored hash cannot log in.
            ok = hash && VerifyPassword(*password, *hash);
        }
    }
    if (!ok) {
        LogLine(label_ + " login failed for " + Printable(*login));
        // Slows down guessing; the same for unknown users and wrong passwords.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return {"NO", "[AUTHENTICATIONFAILED] Authentication failed"};
    }
    // Login succeeds only here; `user_` stays empty on every failure path.
    user_ = user;
    LogLine(label_ + " logged in as " + user_->login);
    // The capability list is recomputed now that `user_` is set, so STARTTLS no longer appears.
    return {"OK", "[CAPABILITY " + Capabilities() + "] LOGIN completed"};
}

// ---- names and rights ----

std::optional<Session::Target> Session::Resolve(Store::Tx& tx, const std::string& name) {
    // "a/../b" and its kind name nothing: no second spelling of a mailbox, nothing to climb.
    if (!PlainComponents(name)) return std::nullopt;
    // "user/<own login>/X" is the user's own X under another spelling: it resolves to the same
    // mailbox, with the owner's rights and no others.
    if (name.compare(0, kOtherUsersPrefix.size(), kOtherUsersPrefix) == 0) {
        // Names like "user/<login>" without a following delimiter name no mailbox and resolve to
        // nothing.
        std::size_t slash = name.find(kDelimiter, kOtherUsersPrefix.size());
        if (slash == std::string::npos) return std::nullopt;
        std::string login = name.substr(kOtherUsersPrefix.size(), slash - kOtherUsersPrefix.size());
        auto owner = store_.FindUser(tx, login);
        if (!owner) return std::nullopt;
        // The rest after "user/<login>/" becomes the mailbox name relative to that owner; the
        // owner may be the current user.
        return Target{owner->id, owner->login, CanonicalMailboxName(name.substr(slash + 1))};
    }
    // Any other name is relative to the logged-in user, so `user_` must be set before calling.
    return Target{user_->id, user_->login, CanonicalMailboxName(name)};
}

// The inverse of Resolve: the user's own mailboxes keep their local name, others get
// "user/<login>/" in front.
std::string Session::FullName(const Target& t) const {
    if (t.owner == user_->id) return t.local;
    return std::string(kOtherUsersPrefix) + t.owner_login + kDelimiter + t.local;
}

std::string Session::FullName(const Mailbox& mb, const std::string& owner_login) const {
    return FullName(Target{mb.owner, owner_login, mb.name});
}

// Rights for a non-owner are the union of every ACL entry naming the user's login, "anyone", or
// "anyone@" plus the user's domain; an entry whose rights fail to parse adds nothing.
Rights Session::RightsOn(Store::Tx& tx, const Mailbox& mb) {
    if (IsOwnerOf(user_, mb)) return kAllRights;
    Rights rights = 0;
    for (const AclEntry& e : store_.Acl(tx, mb.id)) {
        if (e.identifier == user_->login || e.identifier == "anyone" ||
            (!user_->domain.empty() && e.identifier == "anyone@" + user_->domain))
            rights |= ParseRightsStrict(e.rights).value_or(0);
    }
    return rights;
}

std::optional<Mailbox> Session::Open(Store::Tx& tx, const std::string& name, Rights needed,
                                     Reply* error, const char* missing_code, Target* target) {
    // A name that does not resolve leaves `mb` empty, which is then reported like a missing
    // mailbox.
    auto t = Resolve(tx, name);
    std::optional<Mailbox> mb;
    if (t) mb = store_.FindMailbox(tx, t->owner, t->local);
    Rights rights = mb ? RightsOn(tx, *mb) : 0;
    // A mailbox the user has neither the lookup right nor any needed right on is reported as
    // nonexistent, hiding its existence; e.g. rights "r" without "l" still passes this check when
    // `needed` is read.
    if (!mb || !(rights & (kRightLookup | needed))) {
        *error = {"NO", std::string("[") + missing_code + "] Mailbox does not exist"};
        return std::nullopt;
    }
    // The user sees the mailbox but lacks some of the needed rights.
    if ((rights & needed) != needed) {
        *error = {"NO", "[NOPERM] Permission denied"};
        return std::nullopt;
    }
    // `*t` is set whenever `mb` is, since a mailbox is only looked up after a successful Resolve.
    if (target) *target = *t;
    return mb;
}

// ---- the selected mailbox ----

void Session::SyncSelected(std::string& out, bool allow_expunge) {
    // Compares the mailbox's current state with the cached copy and writes untagged EXISTS,
    // EXPUNGE and FETCH FLAGS lines for the difference.
    auto tx = store_.Read();
    auto mb = store_.MailboxById(tx, selected_->mailbox);
    if (!mb || mb->uidvalidity != selected_->uidvalidity) {
        selected_.reset();
        return;
    }
    // Nothing changed since the last look.
    if (mb->modseq == selected_->known_modseq) return;
    std::vector<MessageInfo>& old = selected_->messages;
    // `changed_modseq` not newer than what this session knows means no message was removed or
    // reflagged since then.
    if (mb->changed_modseq <= selected_->known_modseq) {
        // Only appends since we last looked: read the new messages alone, so that a session
        // appending into its selected mailbox does not reread the whole mailbox every time.
        const std::uint32_t last = old.empty() ? 0 : old.back().uid;
        std::vector<MessageInfo> added = store_.MessagesAfter(tx, mb->id, last);
        if (!added.empty()) {
            old.insert(old.end(), added.begin(), added.end());
            out += "* " + std::to_string(old.size()) + " EXISTS\r\n";
        }
        selected_->known_modseq = mb->modseq;
        return;
    }
    // Full resync: walks the cached and current lists together, both ascending by UID, e.g. cached
    // UIDs 3,5,8 against current 3,8,9 with expunges allowed gives "* 2 EXPUNGE" for UID 5, then
    // UID 9 is appended and "* 3 EXISTS" follows.
    std::vector<MessageInfo> now = store_.Messages(tx, mb->id);
    std::vector<MessageInfo> kept;
    kept.reserve(old.size());
    std::size_t j = 0;  // walks `now`, both ascending by UID
    // Counts cached messages kept so far; an EXPUNGE is reported at `seq + 1`, the number the
    // vanished message has at that point.
    std::size_t seq = 0;
    bool held_back = false;
    for (const MessageInfo& m : old) {
        while (j < now.size() && now[j].uid < m.uid)
            ++j;
        bool present = j < now.size() && now[j].uid == m.uid;
        if (!present && allow_expunge) {
            out += "* " + std::to_string(seq + 1) + " EXPUNGE\r\n";
            continue;
        }
        ++seq;
        // An expunge that may not be reported yet keeps the stale entry so message numbers do not
        // shift.
        if (!present) {
            held_back = true;
            kept.push_back(m);
            continue;
        }
        if (now[j].flags != m.flags)
            out += "* " + std::to_string(seq) + " FETCH (FLAGS (" + now[j].flags + "))\r\n";
        kept.push_back(now[j]);
    }
    // Messages above the highest cached UID are new; they are added after the kept ones in UID
    // order.
    std::uint32_t last = old.empty() ? 0 : old.back().uid;
    std::size_t before = kept.size();
    for (const MessageInfo& m : now)
        if (m.uid > last) kept.push_back(m);
    if (kept.size() != before) out += "* " + std::to_string(kept.size()) + " EXISTS\r\n";
    old = std::move(kept);
    // With expunges held back the state is not fully caught up yet.
    if (!held_back) selected_->known_modseq = mb->modseq;
}

// Returns nullopt for a token that is not a valid sequence set; an empty mailbox gives an empty
// list even for "*".
std::optional<std::vector<std::size_t>> Session::Pick(const Token& set, bool uid) const {
    if (set.kind != Token::Kind::Atom) return std::nullopt;
    auto parsed = SequenceSet::Parse(set.text);
    if (!parsed) return std::nullopt;
    const auto& msgs = selected_->messages;
    std::vector<std::size_t> out;
    if (msgs.empty()) return out;
    if (uid) {
        // In UID mode "*" is the highest UID, e.g. UIDs 4,7,9 make "*" mean 9 and select index 2.
        std::uint32_t star = msgs.back().uid;
        for (std::size_t i = 0; i < msgs.size(); ++i)
            if (parsed->Contains(msgs[i].uid, star)) out.push_back(i);
    } else {
        // In number mode "*" is the message count.
        auto star = static_cast<std::uint32_t>(msgs.size());
        for (std::size_t i = 0; i < msgs.size(); ++i)
            if (parsed->Contains(static_cast<std::uint32_t>(i + 1), star)) out.push_back(i);
    }
    return out;
}

// Every token must be an atom that CanonicalFlag accepts; one bad flag rejects the whole list.
std::optional<std::vector<std::string>> Session::ParseFlags(const std::vector<Token>& tokens) {
    std::vector<std::string> flags;
    for (const Token& t : tokens) {
        if (t.kind != Token::Kind::Atom) return std::nullopt;
        auto f = CanonicalFlag(t.text);
        if (!f) return std::nullopt;
        flags.push_back(*f);
    }
    return flags;
}

Session::Reply Session::Select(const Command& cmd, std::string& out, bool read_only) {
    if (cmd.args.size() != 1 || !AStr(cmd.args[0])) return {"BAD", "Mailbox name expected"};
    // Reset before any check, so even a SELECT that fails below leaves no mailbox selected.
    selected_.reset();  // a failed SELECT leaves no mailbox selected
    auto tx = store_.Read();
    Reply error;
    // Read right is the minimum for SELECT and EXAMINE alike.
    auto mb = Open(tx, *AStr(cmd.args[0]), kRightRead, &error);
    if (!mb) return error;
    Rights rights = RightsOn(tx, *mb);
    // Without any right that changes message state, a SELECT acts like EXAMINE.
    if (!(rights & (kRightSeen | kRightWrite | kRightDelete | kRightInsert))) read_only = true;
    Selected sel;
    sel.mailbox = mb->id;
    sel.name = *AStr(cmd.args[0]);
    sel.uidvalidity = mb->uidvalidity;
    sel.read_only = read_only;
    sel.known_modseq = mb->modseq;
    sel.messages = store_.Messages(tx, mb->id);
    std::string permanent;
    // PERMANENTFLAGS lists only what the user's rights permit, e.g. rights w and s give "\Answered
    // \Flagged \Draft \Seen \*"; a read-only mailbox gets an empty list.
    if (!read_only) {
        std::vector<std::string> p;
        if (rights & kRightWrite) p = {"\\Answered", "\\Flagged", "\\Draft"};
        if (rights & kRightDelete) p.push_back("\\Deleted");
        if (rights & kRightSeen) p.push_back("\\Seen");
        if (rights & kRightWrite) p.push_back("\\*");
        permanent = Join(p);
    }
    out += "* FLAGS (\\Answered \\Flagged \\Deleted \\Seen \\Draft)\r\n";
    out += "* OK [PERMANENTFLAGS (" + permanent + ")] Flags permitted\r\n";
    out += "* " + std::to_string(sel.messages.size()) + " EXISTS\r\n";
    // Recent messages are not tracked; the count is always 0.
    out += "* 0 RECENT\r\n";
    // UNSEEN reports the number of the first message without \Seen, and is left out when all are
    // seen.
    for (std::size_t i = 0; i < sel.messages.size(); ++i) {
        if (!HasFlag(sel.messages[i].flags, "\\Seen")) {
            out += "* OK [UNSEEN " + std::to_string(i + 1) + "] First unseen message\r\n";
            break;
        }
    }
    out += "* OK [UIDVALIDITY " + std::to_string(mb->uidvalidity) + "] UIDs valid\r\n";
    out += "* OK [UIDNEXT " + std::to_string(mb->uidnext) + "] Predicted next UID\r\n";
    // The new selection takes effect only after all untagged responses were built.
    selected_ = std::move(sel);
    return {"OK", std::string(read_only ? "[READ-ONLY] " : "[READ-WRITE] ") +
                      (cmd.name == "EXAMINE" ? "EXAMINE" : "SELECT") + " completed"};
}

Session::Reply Session::Close() {
    // A read-only selection is closed without removing anything.
    if (!selected_->read_only) {
        auto tx = store_.Write();
        auto mb = store_.MailboxById(tx, selected_->mailbox);
        // Without the delete right CLOSE just closes.
        if (mb && (RightsOn(tx, *mb) & kRightDelete)) {
            bool any = false;
            // Messages are read from the store, not the cache, and no EXPUNGE responses are sent,
            // since the mailbox is being deselected.
            for (const MessageInfo& m : store_.Messages(tx, mb->id)) {
                if (HasFlag(m.flags, "\\Deleted")) {
                    store_.DeleteMessage(tx, mb->id, m.uid);
                    any = true;
                }
            }
            // Touch is called only when something was removed.
            if (any) store_.Touch(tx, mb->id);
        }
        tx.Commit();
    }
    selected_.reset();
    return {"OK", "CLOSE completed"};
}

// Removes the cached messages flagged \Deleted, or only those whose UIDs are in `uid_set` for UID
// EXPUNGE.
Session::Reply Session::Expunge(const Command&, std::string& out, const Token* uid_set) {
    std::optional<SequenceSet> set;
    if (uid_set) {
        // The set is checked before any state, so a malformed set gives BAD even in a read-only
        // mailbox.
        if (uid_set->kind != Token::Kind::Atom || !(set = SequenceSet::Parse(uid_set->text)))
            return {"BAD", "Invalid UID set"};
    }
    if (selected_->read_only) return {"NO", "Mailbox is read-only"};
    // Catching up first, with expunges allowed, makes the cache match the store so the indexes
    // below are current message numbers.
    SyncSelected(out, true);
    if (!selected_) return {"NO", "Mailbox was deleted"};
    auto tx = store_.Write();
    auto mb = store_.MailboxById(tx, selected_->mailbox);
    if (!mb) return {"NO", "Mailbox was deleted"};
    if (!(RightsOn(tx, *mb) & kRightDelete)) return {"NO", "[NOPERM] Permission denied"};
    auto& msgs = selected_->messages;
    // "*" in the UID set means the highest cached UID; 0 when the mailbox is empty.
    std::uint32_t star = msgs.empty() ? 0 : msgs.back().uid;
    std::vector<std::size_t> gone;
    for (std::size_t i = 0; i < msgs.size(); ++i) {
        if (HasFlag(msgs[i].flags, "\\Deleted") && (!set || set->Contains(msgs[i].uid, star))) {
            store_.DeleteMessage(tx, mb->id, msgs[i].uid);
            gone.push_back(i);
        }
    }
    if (!gone.empty()) store_.Touch(tx, mb->id);
    tx.Commit();
    // EXPUNGE lines go highest number first, so each reported number is still valid when erased:
    // indexes 0 and 2 give "* 3 EXPUNGE" then "* 1 EXPUNGE".
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
        out += "* " + std::to_string(*it + 1) + " EXPUNGE\r\n";
        msgs.erase(msgs.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    // If the session was caught up when this expunge began, its cache already reflects the
    // removal, so `known_modseq` moves past the value read before Touch.
    if (!gone.empty() && selected_->known_modseq == mb->modseq) selected_->known_modseq += 1;
    return {"OK", "EXPUNGE completed"};
}

}  // namespace gw
