// The GroupWare commands of the front: answered from its own store (greeting proof, users,
// installer) or mapped onto standard IMAP on the backend (folder list with classes, create with
// class).
#include <set>

#include "gwserver/front_session.h"
#include "gwserver/imap_text.h"
#include "gwserver/log.h"
#include "gwserver/proof.h"
#include "gwserver/session_util.h"

namespace gw {
namespace {

// Parses one untagged backend response with the command grammar (name, arguments), which
// covers the LIST and METADATA answers.
std::optional<Command> ParseResponse(const std::string& response) {
    if (response.rfind("* ", 0) != 0) return std::nullopt;
    CommandParser parser;
    // The client grammar knows no "*" tag; any tag does for reading the arguments.
    parser.Feed("u" + response.substr(1) + "\r\n");
    for (;;) {
        ParseEvent event = parser.Next();
        if (std::holds_alternative<LiteralContinuation>(event)) continue;
        if (auto* cmd = std::get_if<Command>(&event)) return std::move(*cmd);
        return std::nullopt;
    }
}

bool IsNil(const Token& t) {
    return t.kind == Token::Kind::Atom && Upper(t.text) == "NIL";
}

struct Listed {
    std::vector<std::string> attributes;
    std::optional<std::string> delimiter;
    std::string name;
    std::optional<std::string> folder_class;
};

bool HasMetadata(Backend& b) {
    return b.HasCapability("METADATA") || b.HasCapability("METADATA-SERVER");
}

}  // namespace

FrontSession::Flow FrontSession::GwInit(const Command& cmd) {
    const auto& a = cmd.args;
    if (a.size() != 2 || !AStr(a[0]) || !AStr(a[1]))
        return Tagged(cmd.tag, "BAD", "Client version and challenge expected");
    const std::string& challenge = a[1].text;
    if (challenge.empty() || challenge.size() > 256)
        return Tagged(cmd.tag, "BAD", "Invalid challenge");
    std::string version, tag, suffix;
    {
        auto tx = store_.Read();
        version = store_.GetSetting(tx, "plugin_version").value_or("");
        tag = store_.GetSetting(tx, "proof_tag").value_or("GW");
        suffix = store_.GetSetting(tx, "proof_suffix").value_or("GroupWare");
    }
    LogLine(label_ + " client version " + Printable(a[0].text));
    Send("* XGWINIT " + QuoteString(version) + " " + GreetingProof(challenge, tag, suffix) +
         "\r\n");
    return Tagged(cmd.tag, "OK", "XGWINIT completed");
}

FrontSession::Flow FrontSession::GwUserList(const Command& cmd) {
    if (!cmd.args.empty()) return Tagged(cmd.tag, "BAD", "XGWUSERLIST takes no arguments");
    std::set<std::string> domains;
    {
        auto tx = store_.Read();
        for (const User& u : store_.Users(tx)) {
            Send("* XGWUSER " + QuoteString(u.login) + " " + QuoteString(u.full_name) + "\r\n");
            if (!u.domain.empty()) domains.insert(u.domain);
        }
    }
    Send("* XGWUSER \"anyone\" \"All users\"\r\n");
    for (const std::string& d : domains)
        Send("* XGWUSER " + QuoteString("anyone@" + d) + " " + QuoteString("All users of " + d) +
             "\r\n");
    return Tagged(cmd.tag, "OK", "XGWUSERLIST completed");
}

FrontSession::Flow FrontSession::Swaplet(const Command& cmd) {
    if (!cmd.args.empty()) return Tagged(cmd.tag, "BAD", "XSWAPLET takes no arguments");
    std::optional<std::string> installer, signature;
    {
        auto tx = store_.Read();
        installer = store_.GetSetting(tx, "installer");
        signature = store_.GetSetting(tx, "installer_signature");
    }
    if (!installer || !signature || installer->empty())
        return Tagged(cmd.tag, "NO", "No installer available");
    Send("* XSWAPLET {" + std::to_string(installer->size()) + "}\r\n");
    Send(*installer);
    Send(" {" + std::to_string(signature->size()) + "}\r\n");
    Send(*signature);
    Send("\r\n");
    LogLine(label_ + " installer sent (" + std::to_string(installer->size()) + " bytes)");
    return Tagged(cmd.tag, "OK", "XSWAPLET completed");
}

FrontSession::Flow FrontSession::GwList(const Command& cmd) {
    const auto& a = cmd.args;
    if (a.size() != 2 || !AStr(a[0]) || !AStr(a[1]))
        return Tagged(cmd.tag, "BAD", "Reference and pattern expected");
    BackendCommand list("LIST");
    list.String(a[0].text).String(a[1].text);
    std::vector<Listed> folders;
    BackendReply reply;
    bool alive = backend_->Run(list, &reply, [&](const std::string& response) {
        auto parsed = ParseResponse(response);
        if (!parsed || parsed->name != "LIST" || parsed->args.size() != 3) return;
        const auto& r = parsed->args;
        if (r[0].kind != Token::Kind::List || r[2].kind == Token::Kind::List) return;
        Listed f;
        for (const Token& attribute : r[0].items)
            f.attributes.push_back(attribute.text);
        if (!IsNil(r[1])) f.delimiter = r[1].text;
        f.name = r[2].text;
        folders.push_back(std::move(f));
    });
    if (!alive) return BackendLost();
    if (!reply.ok()) return Tagged(cmd.tag, reply.status, reply.text);

    if (HasMetadata(*backend_)) {
        std::vector<BackendCommand> reads;
        std::vector<std::size_t> which;
        for (std::size_t i = 0; i < folders.size(); ++i) {
            bool selectable = true;
            for (const std::string& attribute : folders[i].attributes)
                if (Upper(attribute) == "\\NOSELECT" || Upper(attribute) == "\\NONEXISTENT")
                    selectable = false;
            if (!selectable) continue;
            BackendCommand get("GETMETADATA");
            get.String(folders[i].name).Atom(kFolderClassEntry);
            reads.push_back(std::move(get));
            which.push_back(i);
        }
        std::vector<BackendReply> replies;
        alive = backend_->RunAll(reads, &replies, [&](std::size_t index, const std::string& resp) {
            auto parsed = ParseResponse(resp);
            if (!parsed || parsed->name != "METADATA" || parsed->args.size() != 2 ||
                parsed->args[1].kind != Token::Kind::List || index >= which.size())
                return;
            const auto& items = parsed->args[1].items;
            for (std::size_t k = 0; k + 1 < items.size(); k += 2)
                if (Upper(items[k].text) == Upper(kFolderClassEntry) && !IsNil(items[k + 1]) &&
                    items[k + 1].kind == Token::Kind::String && !items[k + 1].text.empty())
                    folders[which[index]].folder_class = items[k + 1].text;
        });
        if (!alive) return BackendLost();
        // A mailbox whose entry cannot be read (no read right) is listed without a class.
    }
    for (const Listed& f : folders) {
        Send("* XGWLIST (" + Join(f.attributes) + ") " +
             (f.delimiter ? QuoteString(*f.delimiter) : std::string("NIL")) + " " +
             AString(f.name) + " " + (f.folder_class ? AString(*f.folder_class) : "NIL") + "\r\n");
    }
    return Tagged(cmd.tag, "OK", "XGWLIST completed");
}

FrontSession::Flow FrontSession::GwCreate(const Command& cmd) {
    const auto& a = cmd.args;
    if (a.empty() || a.size() > 2 || !AStr(a[0]) || (a.size() == 2 && !AStr(a[1])))
        return Tagged(cmd.tag, "BAD", "Mailbox name and optional class expected");
    const std::string& name = a[0].text;
    std::string folder_class = a.size() == 2 ? a[1].text : "";
    if (!folder_class.empty() && !HasMetadata(*backend_))
        return Tagged(cmd.tag, "NO", "The backend cannot keep folder classes (no METADATA)");
    BackendReply reply;
    BackendCommand create("CREATE");
    create.String(name);
    if (!backend_->Run(create, &reply)) return BackendLost();
    if (!reply.ok()) return Tagged(cmd.tag, reply.status, reply.text);
    if (!folder_class.empty()) {
        BackendCommand set("SETMETADATA");
        set.String(name).Raw(" (").Raw(kFolderClassEntry).String(folder_class).Raw(")");
        if (!backend_->Run(set, &reply)) return BackendLost();
        if (!reply.ok()) {
            // A mailbox without its class would sync as the wrong kind: take it back.
            BackendReply undo;
            BackendCommand remove("DELETE");
            remove.String(name);
            if (!backend_->Run(remove, &undo)) return BackendLost();
            LogLine(label_ + " folder class not kept for " + Printable(name) + ": " + reply.text);
            return Tagged(cmd.tag, reply.status, reply.text);
        }
    }
    return Tagged(cmd.tag, "OK", "XGWCREATE completed");
}

}  // namespace gw
