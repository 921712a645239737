// Session commands on the messages of the selected mailbox: FETCH, STORE, SEARCH, COPY.
#include <functional>
#include <set>

#include "gwserver/imap_text.h"
#include "gwserver/message_sections.h"
#include "gwserver/sequence_set.h"
#include "gwserver/session.h"
#include "gwserver/session_util.h"

namespace gw {
namespace {

struct FetchItem {
    enum class Kind { Uid, Flags, InternalDate, Size, Section };
    Kind kind = Kind::Uid;
    // For sections:
    enum class Part { All, Header, Text, Fields, FieldsNot };
    Part part = Part::All;
    std::vector<std::string> fields;
    bool peek = false;
    bool partial = false;
    std::uint64_t start = 0;
    std::uint64_t count = 0;
    std::string name;  // as written in the response
};

// Parses "[section]<partial>" that follows BODY or BODY.PEEK. `label` is the response's name
// for the item without its partial suffix.
bool ParseSection(std::string_view rest, FetchItem* item) {
    if (rest.empty() || rest[0] != '[') return false;
    std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return false;
    std::string_view section = rest.substr(1, close - 1);
    std::string_view partial = rest.substr(close + 1);
    std::string upper = Upper(section);
    item->kind = FetchItem::Kind::Section;
    item->name = "BODY[" + std::string(section) + "]";
    if (upper.empty()) {
        item->part = FetchItem::Part::All;
    } else if (upper == "HEADER") {
        item->part = FetchItem::Part::Header;
    } else if (upper == "TEXT") {
        item->part = FetchItem::Part::Text;
    } else if (upper.rfind("HEADER.FIELDS", 0) == 0) {
        bool negate = upper.rfind("HEADER.FIELDS.NOT", 0) == 0;
        item->part = negate ? FetchItem::Part::FieldsNot : FetchItem::Part::Fields;
        std::string_view list = section.substr(negate ? 17 : 13);
        while (!list.empty() && list.front() == ' ')
            list.remove_prefix(1);
        if (list.size() < 2 || list.front() != '(' || list.back() != ')') return false;
        list = list.substr(1, list.size() - 2);
        std::size_t pos = 0;
        while (pos < list.size()) {
            std::size_t sp = list.find(' ', pos);
            if (sp == std::string_view::npos) sp = list.size();
            std::string_view f = list.substr(pos, sp - pos);
            if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = f.substr(1, f.size() - 2);
            if (!f.empty()) item->fields.emplace_back(f);
            pos = sp + 1;
        }
        if (item->fields.empty()) return false;
    } else {
        return false;
    }
    if (!partial.empty()) {
        if (partial.front() != '<' || partial.back() != '>') return false;
        std::string_view nums = partial.substr(1, partial.size() - 2);
        std::size_t dot = nums.find('.');
        if (dot == std::string_view::npos || dot == 0 || dot + 1 == nums.size()) return false;
        auto num = [](std::string_view s, std::uint64_t* v) {
            if (s.size() > 10) return false;
            *v = 0;
            for (char c : s) {
                if (c < '0' || c > '9') return false;
                *v = *v * 10 + static_cast<std::uint64_t>(c - '0');
            }
            return true;
        };
        if (!num(nums.substr(0, dot), &item->start) || !num(nums.substr(dot + 1), &item->count))
            return false;
        item->partial = true;
    }
    return true;
}

std::optional<FetchItem> ParseFetchItem(const std::string& text) {
    std::string upper = Upper(text);
    FetchItem item;
    if (upper == "UID") {
        item.kind = FetchItem::Kind::Uid;
    } else if (upper == "FLAGS") {
        item.kind = FetchItem::Kind::Flags;
    } else if (upper == "INTERNALDATE") {
        item.kind = FetchItem::Kind::InternalDate;
    } else if (upper == "RFC822.SIZE") {
        item.kind = FetchItem::Kind::Size;
    } else if (upper == "RFC822" || upper == "RFC822.HEADER" || upper == "RFC822.TEXT") {
        item.kind = FetchItem::Kind::Section;
        item.name = upper;
        item.part = upper == "RFC822"          ? FetchItem::Part::All
                    : upper == "RFC822.HEADER" ? FetchItem::Part::Header
                                               : FetchItem::Part::Text;
        item.peek = upper == "RFC822.HEADER";
    } else if (upper.rfind("BODY.PEEK[", 0) == 0) {
        if (!ParseSection(std::string_view(text).substr(9), &item)) return std::nullopt;
        item.peek = true;
    } else if (upper.rfind("BODY[", 0) == 0) {
        if (!ParseSection(std::string_view(text).substr(4), &item)) return std::nullopt;
    } else {
        return std::nullopt;
    }
    return item;
}

std::string Literal(std::string_view data) {
    return "{" + std::to_string(data.size()) + "}\r\n" + std::string(data);
}

}  // namespace

Session::Reply Session::Fetch(const Command&, const std::vector<Token>& args, bool uid,
                              std::string& out) {
    if (args.size() != 2) return {"BAD", "Sequence set and items expected"};
    auto picked = Pick(args[0], uid);
    if (!picked) return {"BAD", "Invalid sequence set"};
    std::vector<std::string> names;
    if (args[1].kind == Token::Kind::List) {
        for (const Token& t : args[1].items) {
            if (t.kind != Token::Kind::Atom) return {"BAD", "Invalid fetch item"};
            names.push_back(t.text);
        }
    } else if (args[1].kind == Token::Kind::Atom) {
        if (Upper(args[1].text) == "FAST")
            names = {"FLAGS", "INTERNALDATE", "RFC822.SIZE"};
        else
            names.push_back(args[1].text);
    } else {
        return {"BAD", "Invalid fetch item"};
    }
    std::vector<FetchItem> items;
    bool has_uid = false, has_flags = false, needs_text = false, sets_seen = false;
    for (const std::string& n : names) {
        auto item = ParseFetchItem(n);
        if (!item) return {"BAD", "Unsupported fetch item " + Printable(n)};
        has_uid |= item->kind == FetchItem::Kind::Uid;
        has_flags |= item->kind == FetchItem::Kind::Flags;
        if (item->kind == FetchItem::Kind::Section) {
            needs_text = true;
            sets_seen |= !item->peek;
        }
        items.push_back(std::move(*item));
    }
    if (uid && !has_uid) items.insert(items.begin(), FetchItem{});

    // Only a fetch that may set \Seen needs the write lock.
    sets_seen = sets_seen && !selected_->read_only;
    auto tx = sets_seen ? store_.Write() : store_.Read();
    auto mb = store_.MailboxById(tx, selected_->mailbox);
    if (!mb) return {"NO", "Mailbox was deleted"};
    Rights rights = RightsOn(tx, *mb);
    if (!(rights & kRightRead)) return {"NO", "[NOPERM] Permission denied"};
    sets_seen = sets_seen && (rights & kRightSeen);
    bool changed = false;
    bool missing = false;
    for (std::size_t index : *picked) {
        MessageInfo& m = selected_->messages[index];
        std::optional<std::string> text;
        if (needs_text) {
            text = store_.MessageText(tx, mb->id, m.uid);
            if (!text) {
                missing = true;  // expunged by another session, not yet reported
                continue;
            }
        }
        bool add_flags = false;
        if (sets_seen && !HasFlag(m.flags, "\\Seen")) {
            auto flags = SplitFlags(m.flags);
            flags.insert("\\Seen");
            m.flags = JoinFlags(flags);
            store_.SetFlags(tx, mb->id, m.uid, m.flags);
            changed = true;
            add_flags = !has_flags;
        }
        std::string line = "* " + std::to_string(index + 1) + " FETCH (";
        bool first = true;
        auto add = [&](const std::string& s) {
            if (!first) line += ' ';
            line += s;
            first = false;
        };
        for (const FetchItem& item : items) {
            switch (item.kind) {
                case FetchItem::Kind::Uid:
                    add("UID " + std::to_string(m.uid));
                    break;
                case FetchItem::Kind::Flags:
                    add("FLAGS (" + m.flags + ")");
                    break;
                case FetchItem::Kind::InternalDate:
                    add("INTERNALDATE \"" + FormatInternalDate(m.date) + "\"");
                    break;
                case FetchItem::Kind::Size:
                    add("RFC822.SIZE " + std::to_string(m.size));
                    break;
                case FetchItem::Kind::Section: {
                    std::string part;
                    std::string_view data;
                    switch (item.part) {
                        case FetchItem::Part::All:
                            data = *text;
                            break;
                        case FetchItem::Part::Header:
                            data = HeaderSection(*text);
                            break;
                        case FetchItem::Part::Text:
                            data = TextSection(*text);
                            break;
                        case FetchItem::Part::Fields:
                        case FetchItem::Part::FieldsNot:
                            part = HeaderFields(*text, item.fields,
                                                item.part == FetchItem::Part::FieldsNot);
                            data = part;
                            break;
                    }
                    std::string name = item.name;
                    if (item.partial) {
                        name += "<" + std::to_string(item.start) + ">";
                        data = item.start >= data.size()
                                   ? std::string_view()
                                   : data.substr(static_cast<std::size_t>(item.start),
                                                 static_cast<std::size_t>(item.count));
                    }
                    add(name + " " + Literal(data));
                    break;
                }
            }
        }
        if (add_flags) add("FLAGS (" + m.flags + ")");
        out += line + ")\r\n";
    }
    if (changed) {
        std::int64_t before = mb->modseq;
        store_.Touch(tx, mb->id);
        if (selected_->known_modseq == before) selected_->known_modseq = before + 1;
    }
    tx.Commit();
    if (missing) return {"NO", "Some messages were expunged"};
    return {"OK", std::string(uid ? "UID " : "") + "FETCH completed"};
}

Session::Reply Session::StoreFlags(const Command&, const std::vector<Token>& args, bool uid,
                                   std::string& out) {
    if (args.size() < 3 || args[1].kind != Token::Kind::Atom)
        return {"BAD", "Sequence set, item and flags expected"};
    auto picked = Pick(args[0], uid);
    if (!picked) return {"BAD", "Invalid sequence set"};
    std::string item = Upper(args[1].text);
    bool silent = false;
    if (item.size() > 7 && item.compare(item.size() - 7, 7, ".SILENT") == 0) {
        silent = true;
        item.resize(item.size() - 7);
    }
    char mode;
    if (item == "FLAGS")
        mode = '=';
    else if (item == "+FLAGS")
        mode = '+';
    else if (item == "-FLAGS")
        mode = '-';
    else
        return {"BAD", "Unknown STORE item"};
    std::vector<Token> flag_tokens;
    if (args.size() == 3 && args[2].kind == Token::Kind::List)
        flag_tokens = args[2].items;
    else
        flag_tokens.assign(args.begin() + 2, args.end());
    auto parsed = ParseFlags(flag_tokens);
    if (!parsed) return {"BAD", "Invalid flag"};
    std::set<std::string> flags(parsed->begin(), parsed->end());
    if (selected_->read_only) return {"NO", "Mailbox is read-only"};

    auto tx = store_.Write();
    auto mb = store_.MailboxById(tx, selected_->mailbox);
    if (!mb) return {"NO", "Mailbox was deleted"};
    Rights rights = RightsOn(tx, *mb);
    auto& msgs = selected_->messages;
    std::vector<std::pair<std::size_t, std::string>> changes;
    for (std::size_t index : *picked) {
        std::set<std::string> now = SplitFlags(msgs[index].flags);
        std::set<std::string> next = now;
        if (mode == '=') next = flags;
        if (mode == '+') next.insert(flags.begin(), flags.end());
        if (mode == '-')
            for (const std::string& f : flags)
                next.erase(f);
        if (next == now) continue;
        std::set<std::string> touched;
        for (const std::string& f : now)
            if (!next.count(f)) touched.insert(f);
        for (const std::string& f : next)
            if (!now.count(f)) touched.insert(f);
        for (const std::string& f : touched) {
            Rights need = f == "\\Seen"      ? kRightSeen
                          : f == "\\Deleted" ? kRightDelete
                                             : kRightWrite;
            if (!(rights & need)) return {"NO", "[NOPERM] Permission denied"};
        }
        changes.emplace_back(index, JoinFlags(next));
    }
    for (const auto& [index, value] : changes)
        store_.SetFlags(tx, mb->id, msgs[index].uid, value);
    if (!changes.empty()) store_.Touch(tx, mb->id);
    tx.Commit();
    for (const auto& [index, value] : changes)
        msgs[index].flags = value;
    if (!changes.empty() && selected_->known_modseq == mb->modseq)
        selected_->known_modseq = mb->modseq + 1;
    if (!silent) {
        for (std::size_t index : *picked) {
            out += "* " + std::to_string(index + 1) + " FETCH (" +
                   (uid ? "UID " + std::to_string(msgs[index].uid) + " " : std::string()) +
                   "FLAGS (" + msgs[index].flags + "))\r\n";
        }
    }
    return {"OK", std::string(uid ? "UID " : "") + "STORE completed"};
}

Session::Reply Session::Search(const Command&, const std::vector<Token>& args, bool uid,
                               std::string& out) {
    using Pred = std::function<bool(std::size_t)>;
    const auto& msgs = selected_->messages;
    std::size_t pos = 0;
    if (args.size() >= 2 && args[0].kind == Token::Kind::Atom && Upper(args[0].text) == "CHARSET") {
        std::string cs = Upper(args[1].text);
        if (cs != "US-ASCII" && cs != "UTF-8")
            return {"NO", "[BADCHARSET (US-ASCII UTF-8)] Unsupported charset"};
        pos = 2;
    }
    std::function<std::optional<Pred>(const std::vector<Token>&, std::size_t&)> key;
    key = [&](const std::vector<Token>& toks, std::size_t& i) -> std::optional<Pred> {
        if (i >= toks.size()) return std::nullopt;
        const Token& t = toks[i++];
        if (t.kind == Token::Kind::List) {
            std::vector<Pred> all;
            std::size_t j = 0;
            while (j < t.items.size()) {
                auto p = key(t.items, j);
                if (!p) return std::nullopt;
                all.push_back(*p);
            }
            return Pred([all](std::size_t n) {
                for (const Pred& p : all)
                    if (!p(n)) return false;
                return true;
            });
        }
        if (t.kind != Token::Kind::Atom) return std::nullopt;
        std::string k = Upper(t.text);
        auto flag = [&](const char* f, bool want) {
            return Pred(
                [&msgs, f, want](std::size_t n) { return HasFlag(msgs[n].flags, f) == want; });
        };
        if (k == "ALL" || k == "OLD") return Pred([](std::size_t) { return true; });
        if (k == "NEW" || k == "RECENT") return Pred([](std::size_t) { return false; });
        if (k == "SEEN" || k == "UNSEEN") return flag("\\Seen", k == "SEEN");
        if (k == "DELETED" || k == "UNDELETED") return flag("\\Deleted", k == "DELETED");
        if (k == "FLAGGED" || k == "UNFLAGGED") return flag("\\Flagged", k == "FLAGGED");
        if (k == "ANSWERED" || k == "UNANSWERED") return flag("\\Answered", k == "ANSWERED");
        if (k == "DRAFT" || k == "UNDRAFT") return flag("\\Draft", k == "DRAFT");
        if (k == "KEYWORD" || k == "UNKEYWORD") {
            if (i >= toks.size() || toks[i].kind != Token::Kind::Atom) return std::nullopt;
            std::string kw = toks[i++].text;
            bool want = k == "KEYWORD";
            return Pred(
                [&msgs, kw, want](std::size_t n) { return HasFlag(msgs[n].flags, kw) == want; });
        }
        if (k == "NOT") {
            auto p = key(toks, i);
            if (!p) return std::nullopt;
            return Pred([p](std::size_t n) { return !(*p)(n); });
        }
        if (k == "OR") {
            auto a = key(toks, i);
            auto b = a ? key(toks, i) : std::nullopt;
            if (!b) return std::nullopt;
            return Pred([a, b](std::size_t n) { return (*a)(n) || (*b)(n); });
        }
        bool by_uid = k == "UID";
        const Token* set_token = &t;
        if (by_uid) {
            if (i >= toks.size()) return std::nullopt;
            set_token = &toks[i++];
        }
        if (set_token->kind != Token::Kind::Atom) return std::nullopt;
        auto set = SequenceSet::Parse(set_token->text);
        if (!set) return std::nullopt;
        return Pred([&msgs, set = *set, by_uid](std::size_t n) {
            if (by_uid) return set.Contains(msgs[n].uid, msgs.empty() ? 0 : msgs.back().uid);
            return set.Contains(static_cast<std::uint32_t>(n + 1),
                                static_cast<std::uint32_t>(msgs.size()));
        });
    };
    std::vector<Pred> preds;
    while (pos < args.size()) {
        auto p = key(args, pos);
        if (!p) return {"BAD", "Unsupported or invalid search key"};
        preds.push_back(*p);
    }
    if (preds.empty()) return {"BAD", "Search key expected"};
    std::string line = "* SEARCH";
    for (std::size_t n = 0; n < msgs.size(); ++n) {
        bool match = true;
        for (const Pred& p : preds)
            match = match && p(n);
        if (match) line += " " + std::to_string(uid ? msgs[n].uid : n + 1);
    }
    out += line + "\r\n";
    return {"OK", std::string(uid ? "UID " : "") + "SEARCH completed"};
}

Session::Reply Session::Copy(const Command&, const std::vector<Token>& args, bool uid) {
    if (args.size() != 2 || !AStr(args[1])) return {"BAD", "Sequence set and mailbox expected"};
    auto picked = Pick(args[0], uid);
    if (!picked) return {"BAD", "Invalid sequence set"};
    auto tx = store_.Write();
    auto source = store_.MailboxById(tx, selected_->mailbox);
    if (!source) return {"NO", "Mailbox was deleted"};
    if (!(RightsOn(tx, *source) & kRightRead)) return {"NO", "[NOPERM] Permission denied"};
    Reply error;
    auto target = Open(tx, *AStr(args[1]), kRightInsert, &error, "TRYCREATE");
    if (!target) return error;
    Rights rights = RightsOn(tx, *target);
    std::vector<std::uint32_t> from, to;
    for (std::size_t index : *picked) {
        const MessageInfo& m = selected_->messages[index];
        auto text = store_.MessageText(tx, source->id, m.uid);
        if (!text) return {"NO", "Some messages were expunged"};
        std::set<std::string> kept;
        for (const std::string& f : SplitFlags(m.flags)) {
            Rights need = f == "\\Seen"      ? kRightSeen
                          : f == "\\Deleted" ? kRightDelete
                                             : kRightWrite;
            if (rights & need) kept.insert(f);
        }
        from.push_back(m.uid);
        to.push_back(store_.AppendMessage(tx, target->id, JoinFlags(kept), m.date, *text));
    }
    tx.Commit();
    if (from.empty()) return {"OK", "COPY completed"};
    return {"OK", "[COPYUID " + std::to_string(target->uidvalidity) + " " + FormatSet(from) + " " +
                      FormatSet(to) + "] COPY completed"};
}

}  // namespace gw
