// Session commands on mailboxes as a whole: hierarchy, listing, status, append, rights, and the
// GroupWare commands.
#include <map>
#include <set>

#include "gwserver/imap_text.h"
#include "gwserver/log.h"
#include "gwserver/mailbox_names.h"
#include "gwserver/proof.h"
#include "gwserver/session.h"
#include "gwserver/session_util.h"

namespace gw {
namespace {

// Removes trailing delimiters but keeps at least one character, so "a//" becomes "a" and "/" stays
// "/".
std::string StripTrailingDelimiter(std::string name) {
    while (name.size() > 1 && name.back() == kDelimiter)
        name.pop_back();
    return name;
}

// The nearest existing ancestor of a name among an owner's mailboxes.
std::optional<Mailbox> NearestAncestor(const std::vector<Mailbox>& mailboxes,
                                       const std::string& name) {
    // Walks Ancestors(name) from its end and returns the first one present among `mailboxes`.
    auto ancestors = Ancestors(name);
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        for (const Mailbox& m : mailboxes)
            if (m.name == *it) return m;
    return std::nullopt;
}

}  // namespace

Session::Reply Session::Create(const Command& cmd, std::optional<std::string> folder_class,
                               bool with_class) {
    const auto& a = cmd.args;
    // CREATE takes one name; XGWCREATE may add a folder class as a second astring.
    if (a.empty() || a.size() > (with_class ? 2u : 1u) || !AStr(a[0]))
        return {"BAD", "Mailbox name expected"};
    if (a.size() == 2) {
        if (!AStr(a[1])) return {"BAD", "Folder class expected"};
        bool nil = a[1].kind == Token::Kind::Atom && Upper(a[1].text) == "NIL";
        // A NIL atom or an empty string leaves the class unset.
        if (!nil && !a[1].text.empty()) folder_class = a[1].text;
    }
    auto tx = store_.Write();
    const std::string wanted = StripTrailingDelimiter(*AStr(a[0]));
    // The raw name is checked before Resolve as well, so invalid spellings give CANNOT instead of
    // NOPERM.
    if (!PlainComponents(wanted)) return {"NO", "[CANNOT] Invalid mailbox name"};
    auto t = Resolve(tx, wanted);
    if (!t) return {"NO", "[NOPERM] Permission denied"};
    if (!ValidMailboxName(t->local)) return {"NO", "[CANNOT] Invalid mailbox name"};
    bool own = t->owner == user_->id;
    // "user" and names below it are reserved in the user's own namespace, since that prefix
    // addresses other users' mailboxes.
    if (own && (t->local == "user" || t->local.rfind("user/", 0) == 0))
        return {"NO", "[CANNOT] Reserved mailbox name"};
    auto mailboxes = store_.MailboxesOf(tx, t->owner);
    for (const Mailbox& m : mailboxes)
        if (m.name == t->local) return {"NO", "[ALREADYEXISTS] Mailbox already exists"};
    auto parent = NearestAncestor(mailboxes, t->local);
    // Creating in another user's namespace needs the create right on an existing ancestor; the
    // owner needs none.
    if (!own && (!parent || !(RightsOn(tx, *parent) & kRightCreate)))
        return {"NO", "[NOPERM] Permission denied"};
    // New mailboxes share their parent's ACL, so a folder shared with others stays shared below.
    std::vector<AclEntry> acl;
    if (parent) acl = store_.Acl(tx, parent->id);
    // Missing intermediate levels are created first, without a class, so the new mailbox always
    // has its whole path.
    for (const std::string& name : Ancestors(t->local)) {
        if (!store_.FindMailbox(tx, t->owner, name))
            (void)store_.CreateMailbox(tx, t->owner, name, std::nullopt, acl);
    }
    // A false result from CreateMailbox is reported as an existing mailbox; the transaction is
    // then not committed.
    if (!store_.CreateMailbox(tx, t->owner, t->local, folder_class, acl))
        return {"NO", "[ALREADYEXISTS] Mailbox already exists"};
    tx.Commit();
    return {"OK", cmd.name + " completed"};
}

// Deletes a mailbox together with every mailbox in its subtree.
Session::Reply Session::Delete(const Command& cmd) {
    if (cmd.args.size() != 1 || !AStr(cmd.args[0])) return {"BAD", "Mailbox name expected"};
    auto tx = store_.Write();
    Reply error;
    Target t;
    // Trailing delimiters are dropped, so "Work/" deletes "Work".
    auto mb = Open(tx, StripTrailingDelimiter(*AStr(cmd.args[0])), kRightCreate, &error,
                   "NONEXISTENT", &t);
    if (!mb) return error;
    if (mb->name == "INBOX") return {"NO", "[CANNOT] INBOX cannot be deleted"};
    std::vector<Mailbox> doomed;
    for (const Mailbox& m : store_.MailboxesOf(tx, mb->owner)) {
        if (!InSubtree(m.name, mb->name)) continue;
        // Every mailbox in the subtree needs the create right; one without it refuses the whole
        // DELETE before anything is deleted.
        if (!(RightsOn(tx, m) & kRightCreate)) return {"NO", "[NOPERM] Permission denied"};
        doomed.push_back(m);
    }
    for (const Mailbox& m : doomed)
        store_.DeleteMailbox(tx, m.id);
    // The cached selection is dropped only after the commit succeeded.
    tx.Commit();
    for (const Mailbox& m : doomed)
        if (selected_ && selected_->mailbox == m.id) selected_.reset();
    return {"OK", "DELETE completed"};
}

// Renames a mailbox and its whole subtree within the same owner.
Session::Reply Session::Rename(const Command& cmd) {
    const auto& a = cmd.args;
    if (a.size() != 2 || !AStr(a[0]) || !AStr(a[1])) return {"BAD", "Two mailbox names expected"};
    auto tx = store_.Write();
    Reply error;
    Target from;
    auto mb =
        Open(tx, StripTrailingDelimiter(*AStr(a[0])), kRightCreate, &error, "NONEXISTENT", &from);
    if (!mb) return error;
    const std::string wanted = StripTrailingDelimiter(*AStr(a[1]));
    if (!PlainComponents(wanted)) return {"NO", "[CANNOT] Invalid mailbox name"};
    auto to = Resolve(tx, wanted);
    if (!to) return {"NO", "[NOPERM] Permission denied"};
    // A mailbox stays with its owner; "user/<other>/..." targets are refused when the owner
    // differs.
    if (to->owner != from.owner) return {"NO", "[CANNOT] Mailboxes cannot move to another user"};
    if (!ValidMailboxName(to->local)) return {"NO", "[CANNOT] Invalid mailbox name"};
    bool own = to->owner == user_->id;
    if (own && (to->local == "user" || to->local.rfind("user/", 0) == 0))
        return {"NO", "[CANNOT] Reserved mailbox name"};
    if (mb->name == "INBOX") return {"NO", "[CANNOT] INBOX cannot be renamed"};
    // Renaming onto INBOX, or to a name inside the mailbox's own subtree, is refused.
    if (to->local == "INBOX" || InSubtree(to->local, mb->name))
        return {"NO", "[CANNOT] Cannot rename a mailbox into itself"};
    auto mailboxes = store_.MailboxesOf(tx, mb->owner);
    std::vector<Mailbox> moving;
    for (const Mailbox& m : mailboxes) {
        if (!InSubtree(m.name, mb->name)) continue;
        // Like DELETE, each moved mailbox needs the create right, checked before any change.
        if (!(RightsOn(tx, m) & kRightCreate)) return {"NO", "[NOPERM] Permission denied"};
        moving.push_back(m);
    }
    for (const Mailbox& m : moving) {
        // Each moved name keeps its suffix below the old root, e.g. renaming "a" to "b" maps "a/x"
        // to "b/x"; a clash with any existing name refuses the whole rename.
        std::string target = to->local + m.name.substr(mb->name.size());
        for (const Mailbox& other : mailboxes)
            if (other.name == target) return {"NO", "[ALREADYEXISTS] Mailbox already exists"};
    }
    auto parent = NearestAncestor(mailboxes, to->local);
    // An ancestor inside the moving subtree cannot serve as the new parent, since it moves too.
    if (parent && InSubtree(parent->name, mb->name)) parent.reset();
    if (!own && (!parent || !(RightsOn(tx, *parent) & kRightCreate)))
        return {"NO", "[NOPERM] Permission denied"};
    std::vector<AclEntry> acl;
    if (parent) acl = store_.Acl(tx, parent->id);
    // Missing ancestors of the target are created with the parent's ACL before the renames.
    for (const std::string& name : Ancestors(to->local))
        if (!store_.FindMailbox(tx, to->owner, name))
            (void)store_.CreateMailbox(tx, to->owner, name, std::nullopt, acl);
    for (const Mailbox& m : moving)
        store_.RenameMailbox(tx, m.id, to->local + m.name.substr(mb->name.size()));
    tx.Commit();
    return {"OK", "RENAME completed"};
}

// Subscriptions are stored by canonical name for the user, without checking that the mailbox
// exists.
Session::Reply Session::Subscribe(const Command& cmd, bool subscribe) {
    if (cmd.args.size() != 1 || !AStr(cmd.args[0])) return {"BAD", "Mailbox name expected"};
    std::string name = CanonicalMailboxName(StripTrailingDelimiter(*AStr(cmd.args[0])));
    auto tx = store_.Write();
    if (subscribe)
        store_.Subscribe(tx, user_->id, name);
    else
        store_.Unsubscribe(tx, user_->id, name);
    tx.Commit();
    return {"OK", cmd.name + " completed"};
}

Session::Reply Session::List(const Command& cmd, std::string& out, const char* kind) {
    const auto& a = cmd.args;
    if (a.size() != 2 || !AStr(a[0]) || !AStr(a[1]))
        return {"BAD", "Reference and pattern expected"};
    // XGWLIST is LIST plus a folder class column.
    const bool classes = std::string(kind) == "XGWLIST";
    // An empty pattern only asks for the hierarchy delimiter, answered with one \Noselect line and
    // no store access.
    if (a[1].text.empty()) {
        out += std::string("* ") + kind + " (\\Noselect) \"/\" \"\"" + (classes ? " NIL" : "") +
               "\r\n";
        return {"OK", std::string(kind) + " completed"};
    }
    // Reference and pattern are joined before matching, so reference "Work/" with pattern "%"
    // matches "Work/<name>".
    std::string pattern = CanonicalMailboxName(a[0].text + a[1].text);
    auto tx = store_.Read();
    std::map<std::int64_t, std::string> logins;
    for (const User& u : store_.Users(tx))
        logins[u.id] = u.login;
    std::map<std::string, std::optional<std::string>> real;  // name -> class
    for (const Mailbox& m : store_.AllMailboxes(tx)) {
        // A mailbox is listed when the user owns it or holds the lookup right on it.
        if (m.owner != user_->id && !(RightsOn(tx, m) & kRightLookup)) continue;
        real[FullName(m, logins[m.owner])] = m.folder_class;
    }
    std::set<std::string> parents;  // levels that exist only as the path to listed mailboxes
    // Each ancestor that is not itself a visible mailbox is listed as \Noselect, so the hierarchy
    // down to shared mailboxes stays navigable.
    for (const auto& [name, cls] : real)
        for (std::string& p : Ancestors(name))
            if (!real.count(p)) parents.insert(std::move(p));
    // Null marks a path-only level; the pointers stay valid because `real` is not changed after
    // this point.
    std::map<std::string, const std::optional<std::string>*> all;
    for (const auto& [name, cls] : real)
        all[name] = &cls;
    for (const std::string& p : parents)
        all[p] = nullptr;
    for (const auto& [name, cls] : all) {
        if (!MatchesPattern(name, pattern)) continue;
        out += std::string("* ") + kind + " (" + (cls ? "" : "\\Noselect") + ") \"/\" " +
               QuoteString(name);
        // A real mailbox with a class gets the class quoted; path-only levels and unclassed
        // mailboxes get NIL.
        if (classes) out += " " + ((cls && *cls) ? QuoteString(**cls) : std::string("NIL"));
        out += "\r\n";
    }
    return {"OK", std::string(kind) + " completed"};
}

Session::Reply Session::Lsub(const Command& cmd, std::string& out) {
    const auto& a = cmd.args;
    if (a.size() != 2 || !AStr(a[0]) || !AStr(a[1]))
        return {"BAD", "Reference and pattern expected"};
    std::string pattern = CanonicalMailboxName(a[0].text + a[1].text);
    auto tx = store_.Read();
    // Only subscribed names are listed, with no attributes, whether or not the mailbox still
    // exists.
    for (const std::string& name : store_.Subscriptions(tx, user_->id))
        if (MatchesPattern(name, pattern)) out += "* LSUB () \"/\" " + QuoteString(name) + "\r\n";
    return {"OK", "LSUB completed"};
}

Session::Reply Session::Status(const Command& cmd, std::string& out) {
    const auto& a = cmd.args;
    if (a.size() != 2 || !AStr(a[0]) || a[1].kind != Token::Kind::List)
        return {"BAD", "Mailbox name and item list expected"};
    auto tx = store_.Read();
    Reply error;
    // STATUS needs the read right and reports a mailbox the user cannot see as nonexistent.
    auto mb = Open(tx, *AStr(a[0]), kRightRead, &error);
    if (!mb) return error;
    auto msgs = store_.Messages(tx, mb->id);
    std::vector<std::string> items;
    for (const Token& t : a[1].items) {
        // Items are answered in the order asked; a non-atom or unknown item rejects the whole
        // command.
        std::string item = t.kind == Token::Kind::Atom ? Upper(t.text) : "";
        if (item == "MESSAGES") {
            items.push_back("MESSAGES " + std::to_string(msgs.size()));
        } else if (item == "RECENT") {
            items.push_back("RECENT 0");
        } else if (item == "UIDNEXT") {
            items.push_back("UIDNEXT " + std::to_string(mb->uidnext));
        } else if (item == "UIDVALIDITY") {
            items.push_back("UIDVALIDITY " + std::to_string(mb->uidvalidity));
        } else if (item == "UNSEEN") {
            std::size_t unseen = 0;
            for (const MessageInfo& m : msgs)
                unseen += !HasFlag(m.flags, "\\Seen");
            items.push_back("UNSEEN " + std::to_string(unseen));
        } else {
            return {"BAD", "Unknown status item"};
        }
    }
    // The mailbox is echoed as the client spelled it.
    out += "* STATUS " + QuoteString(*AStr(a[0])) + " (" + Join(items) + ")\r\n";
    return {"OK", "STATUS completed"};
}

Session::Reply Session::Append(const Command& cmd) {
    const auto& a = cmd.args;
    // APPEND takes a mailbox, an optional flag list, an optional date string and the message.
    if (a.size() < 2 || !AStr(a[0])) return {"BAD", "Mailbox name expected"};
    std::size_t i = 1;
    std::vector<std::string> flags;
    if (a[i].kind == Token::Kind::List) {
        auto parsed = ParseFlags(a[i].items);
        if (!parsed) return {"BAD", "Invalid flag"};
        flags = *parsed;
        ++i;
    }
    InternalDate date = Now();
    // A date is expected only when exactly two arguments remain, the date and the message.
    if (a.size() - i == 2) {
        if (a[i].kind != Token::Kind::String) return {"BAD", "Date expected"};
        auto parsed = ParseInternalDate(a[i].text);
        if (!parsed) return {"BAD", "Invalid date"};
        date = *parsed;
        ++i;
    }
    if (a.size() - i != 1 || a[i].kind != Token::Kind::String) return {"BAD", "Message expected"};
    auto tx = store_.Write();
    Reply error;
    // A missing mailbox is reported with TRYCREATE instead of NONEXISTENT.
    auto mb = Open(tx, *AStr(a[0]), kRightInsert, &error, "TRYCREATE");
    if (!mb) return error;
    Rights rights = RightsOn(tx, *mb);
    std::set<std::string> kept;
    for (const std::string& f : flags) {
        // Flags the appender may not set are dropped, not refused.
        Rights need = f == "\\Seen" ? kRightSeen : f == "\\Deleted" ? kRightDelete : kRightWrite;
        if (rights & need) kept.insert(f);
    }
    // The kept flags are joined from a set, so duplicates in the request collapse.
    std::uint32_t uid = store_.AppendMessage(tx, mb->id, JoinFlags(kept), date, a[i].text);
    tx.Commit();
    // APPENDUID is given only when the link offers UIDPLUS.
    if (!link_.uidplus) return {"OK", "APPEND completed"};
    return {"OK", "[APPENDUID " + std::to_string(mb->uidvalidity) + " " + std::to_string(uid) +
                      "] APPEND completed"};
}

Session::Reply Session::GetAcl(const Command& cmd, std::string& out) {
    if (cmd.args.size() != 1 || !AStr(cmd.args[0])) return {"BAD", "Mailbox name expected"};
    auto tx = store_.Read();
    Reply error;
    Target t;
    // GETACL needs the admin right.
    auto mb = Open(tx, *AStr(cmd.args[0]), kRightAdmin, &error, "NONEXISTENT", &t);
    if (!mb) return error;
    // The owner comes first with all rights, then each stored entry as stored.
    out += "* ACL " + QuoteString(*AStr(cmd.args[0])) + " " + AString(t.owner_login) + " " +
           FormatRights(kAllRights);
    for (const AclEntry& e : store_.Acl(tx, mb->id))
        out += " " + AString(e.identifier) + " " + AString(e.rights);
    out += "\r\n";
    return {"OK", "GETACL completed"};
}

Session::Reply Session::SetAcl(const Command& cmd) {
    const auto& a = cmd.args;
    if (a.size() != 3 || !AStr(a[0]) || !AStr(a[1]) || !AStr(a[2]))
        return {"BAD", "Mailbox, identifier and rights expected"};
    std::string identifier = a[1].text;
    std::string letters = a[2].text;
    char mode = 0;
    // A leading '+' adds to and '-' removes from the identifier's current rights; with neither the
    // given rights replace them.
    if (!letters.empty() && (letters[0] == '+' || letters[0] == '-')) {
        mode = letters[0];
        letters.erase(0, 1);
    }
    // Rights letters and identifier are checked before any mailbox access, so bad input gives BAD
    // regardless of the mailbox.
    auto rights = ParseRightsStrict(letters);
    if (!rights) return {"BAD", "Unknown rights letter"};
    if (identifier.empty()) return {"BAD", "Identifier expected"};
    if (identifier[0] == '-') return {"NO", "[CANNOT] Negative rights are not supported"};
    auto tx = store_.Write();
    Reply error;
    Target t;
    auto mb = Open(tx, *AStr(a[0]), kRightAdmin, &error, "NONEXISTENT", &t);
    if (!mb) return error;
    // An identifier naming a user is replaced by that user's login; others such as "anyone" stay
    // as given.
    if (auto u = store_.FindUser(tx, identifier)) identifier = u->login;
    if (identifier == t.owner_login) return {"NO", "[CANNOT] The owner's rights cannot be changed"};
    Rights current = 0;
    for (const AclEntry& e : store_.Acl(tx, mb->id))
        if (e.identifier == identifier) current = ParseRightsStrict(e.rights).value_or(0);
    // E.g. current "lr" with "+w" gives "lrw"; "-lr" on "lr" gives 0, which deletes the entry.
    Rights next = mode == '+' ? (current | *rights) : mode == '-' ? (current & ~*rights) : *rights;
    if (next == 0)
        store_.DeleteAcl(tx, mb->id, identifier);
    else
        store_.SetAcl(tx, mb->id, identifier, FormatRights(next));
    tx.Commit();
    return {"OK", "SETACL completed"};
}

Session::Reply Session::DeleteAcl(const Command& cmd) {
    const auto& a = cmd.args;
    if (a.size() != 2 || !AStr(a[0]) || !AStr(a[1]))
        return {"BAD", "Mailbox and identifier expected"};
    auto tx = store_.Write();
    Reply error;
    Target t;
    auto mb = Open(tx, *AStr(a[0]), kRightAdmin, &error, "NONEXISTENT", &t);
    if (!mb) return error;
    std::string identifier = a[1].text;
    // Same identifier normalization and owner protection as SETACL.
    if (auto u = store_.FindUser(tx, identifier)) identifier = u->login;
    if (identifier == t.owner_login) return {"NO", "[CANNOT] The owner's rights cannot be changed"};
    store_.DeleteAcl(tx, mb->id, identifier);
    tx.Commit();
    return {"OK", "DELETEACL completed"};
}

Session::Reply Session::MyRights(const Command& cmd, std::string& out) {
    if (cmd.args.size() != 1 || !AStr(cmd.args[0])) return {"BAD", "Mailbox name expected"};
    auto tx = store_.Read();
    // Unlike Open, any right at all makes the mailbox visible here; with none it is reported as
    // nonexistent.
    auto t = Resolve(tx, *AStr(cmd.args[0]));
    std::optional<Mailbox> mb;
    if (t) mb = store_.FindMailbox(tx, t->owner, t->local);
    Rights rights = mb ? RightsOn(tx, *mb) : 0;
    if (rights == 0) return {"NO", "[NONEXISTENT] Mailbox does not exist"};
    out += "* MYRIGHTS " + QuoteString(*AStr(cmd.args[0])) + " " + FormatRights(rights) + "\r\n";
    return {"OK", "MYRIGHTS completed"};
}

Session::Reply Session::ListRights(const Command& cmd, std::string& out) {
    const auto& a = cmd.args;
    if (a.size() != 2 || !AStr(a[0]) || !AStr(a[1]))
        return {"BAD", "Mailbox and identifier expected"};
    auto tx = store_.Read();
    Reply error;
    Target t;
    auto mb = Open(tx, *AStr(a[0]), kRightAdmin, &error, "NONEXISTENT", &t);
    if (!mb) return error;
    std::string identifier = a[1].text;
    if (auto u = store_.FindUser(tx, identifier)) identifier = u->login;
    // The owner always has every right; any other identifier needs none and may get each letter,
    // listed as single optional groups.
    out += "* LISTRIGHTS " + QuoteString(*AStr(a[0])) + " " + AString(a[1].text) + " " +
           (identifier == t.owner_login ? FormatRights(kAllRights)
                                        : std::string("\"\" l r s w i p c d a")) +
           "\r\n";
    return {"OK", "LISTRIGHTS completed"};
}

Session::Reply Session::GwInit(const Command& cmd, std::string& out) {
    const auto& a = cmd.args;
    if (a.size() != 2 || !AStr(a[0]) || !AStr(a[1]))
        return {"BAD", "Client version and challenge expected"};
    const std::string& challenge = a[1].text;
    // The challenge must be 1 to 256 characters.
    if (challenge.empty() || challenge.size() > 256) return {"BAD", "Invalid challenge"};
    auto tx = store_.Read();
    // Unset settings fall back to an empty version and the shown defaults for tag and suffix.
    std::string version = store_.GetSetting(tx, "plugin_version").value_or("");
    std::string tag = store_.GetSetting(tx, "proof_tag").value_or("GW");
    std::string suffix = store_.GetSetting(tx, "proof_suffix").value_or("GroupWare");
    LogLine(label_ + " client version " + Printable(a[0].text));
    out +=
        "* XGWINIT " + QuoteString(version) + " " + GreetingProof(challenge, tag, suffix) + "\r\n";
    return {"OK", "XGWINIT completed"};
}

Session::Reply Session::GwUserList(const Command& cmd, std::string& out) {
    if (!cmd.args.empty()) return {"BAD", "XGWUSERLIST takes no arguments"};
    auto tx = store_.Read();
    std::set<std::string> domains;
    // Every user is listed, then "anyone", then one "anyone@<domain>" per distinct non-empty
    // domain in sorted order.
    for (const User& u : store_.Users(tx)) {
        out += "* XGWUSER " + QuoteString(u.login) + " " + QuoteString(u.full_name) + "\r\n";
        if (!u.domain.empty()) domains.insert(u.domain);
    }
    out += "* XGWUSER \"anyone\" \"All users\"\r\n";
    for (const std::string& d : domains)
        out += "* XGWUSER " + QuoteString("anyone@" + d) + " " + QuoteString("All users of " + d) +
               "\r\n";
    return {"OK", "XGWUSERLIST completed"};
}

Session::Reply Session::Swaplet(const Command& cmd, std::string& out) {
    if (!cmd.args.empty()) return {"BAD", "XSWAPLET takes no arguments"};
    auto tx = store_.Read();
    auto installer = store_.GetSetting(tx, "installer");
    auto signature = store_.GetSetting(tx, "installer_signature");
    // Both settings must exist and the installer must be non-empty; an empty signature is still
    // sent.
    if (!installer || !signature || installer->empty()) return {"NO", "No installer available"};
    // Installer and signature go out as two IMAP literals, each prefixed with its byte count.
    out += "* XSWAPLET {" + std::to_string(installer->size()) + "}\r\n" + *installer + " {" +
           std::to_string(signature->size()) + "}\r\n" + *signature + "\r\n";
    LogLine(label_ + " installer sent (" + std::to_string(installer->size()) + " bytes)");
    return {"OK", "XSWAPLET completed"};
}

}  // namespace gw
