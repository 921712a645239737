#include "platform/cclient/untagged.h"

#include <cctype>

namespace cclient {
namespace {

std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// An astring position. A bare NIL there is the name "NIL", not the absence of one.
std::optional<std::string> Astring(const Value& v) {
    if (v.IsAstring()) return v.text;
    if (v.IsNil()) return std::string("NIL");
    return std::nullopt;
}

// An nstring position: NIL gives nullopt in `out`.
bool Nstring(const Value& v, std::optional<std::string>& out) {
    if (v.IsNil()) {
        out.reset();
        return true;
    }
    if (!v.IsAstring()) return false;
    out = v.text;
    return true;
}

bool AtomList(const Value& v, std::vector<std::string>& out) {
    if (!v.IsList()) return false;
    out.clear();
    for (const Value& item : v.items) {
        if (!item.IsAtom()) return false;
        out.push_back(item.text);
    }
    return true;
}

bool Delimiter(const Value& v, char& out) {
    if (v.IsNil()) {
        out = '\0';
        return true;
    }
    if (!v.IsString() && !v.IsAtom()) return false;
    out = v.text.empty() ? '\0' : v.text.front();
    return true;
}

Error Malformed(const char* name) {
    return Error{std::string("malformed ") + name + " response"};
}

Result<Untagged> DecodeFetch(uint32_t number, const std::vector<Value>& data) {
    if (data.size() != 3 || !data[2].IsList()) return Malformed("FETCH");
    FetchData fetch;
    fetch.number = number;
    const std::vector<Value>& items = data[2].items;
    for (size_t i = 0; i < items.size(); i += 2) {
        if (!items[i].IsAtom() || i + 1 >= items.size()) return Malformed("FETCH");
        const std::string name = Upper(items[i].text);
        const Value& value = items[i + 1];
        if (name == "UID") {
            fetch.uid = ParseNumber32(value);
            if (!fetch.uid) return Malformed("FETCH");
        } else if (name == "FLAGS") {
            std::vector<std::string> flags;
            if (!AtomList(value, flags)) return Malformed("FETCH");
            fetch.flags = std::move(flags);
        } else if (name == "RFC822.SIZE") {
            fetch.size = ParseNumber64(value);
            if (!fetch.size) return Malformed("FETCH");
        } else if (name.starts_with("BODY[") || name.starts_with("BINARY[") || name == "RFC822" ||
                   name == "RFC822.HEADER" || name == "RFC822.TEXT") {
            FetchData::Section section{name, std::nullopt};
            if (!Nstring(value, section.text)) return Malformed("FETCH");
            section.dropped = value.dropped;
            fetch.sections.push_back(std::move(section));
        }
        // Other items (INTERNALDATE, ENVELOPE, BODYSTRUCTURE, MODSEQ ...) are not used.
    }
    return Untagged{std::move(fetch)};
}

Result<Untagged> DecodeData(const std::vector<Value>& data) {
    const Value& head = data.front();
    if (auto number = ParseNumber32(head)) {
        if (data.size() < 2 || !data[1].IsAtom()) return Untagged{OtherData{data}};
        if (data[1].IsAtom("EXISTS")) return Untagged{ExistsData{*number}};
        if (data[1].IsAtom("RECENT")) return Untagged{RecentData{*number}};
        if (data[1].IsAtom("EXPUNGE")) {
            if (*number == 0) return Malformed("EXPUNGE");
            return Untagged{ExpungeData{*number}};
        }
        if (data[1].IsAtom("FETCH")) return DecodeFetch(*number, data);
        return Untagged{OtherData{data}};
    }
    if (!head.IsAtom()) return Untagged{OtherData{data}};

    if (head.IsAtom("CAPABILITY")) {
        CapabilityData caps;
        for (size_t i = 1; i < data.size(); ++i) {
            if (!data[i].IsAtom()) return Malformed("CAPABILITY");
            caps.names.push_back(data[i].text);
        }
        return Untagged{std::move(caps)};
    }
    if (head.IsAtom("FLAGS")) {
        FlagsData flags;
        if (data.size() != 2 || !AtomList(data[1], flags.flags)) return Malformed("FLAGS");
        return Untagged{std::move(flags)};
    }
    if (head.IsAtom("LIST") || head.IsAtom("LSUB")) {
        ListData list;
        list.lsub = head.IsAtom("LSUB");
        std::optional<std::string> name;
        // LIST-EXTENDED servers may append extension data after the name; it is not used.
        if (data.size() < 4 || !AtomList(data[1], list.attributes) ||
            !Delimiter(data[2], list.delimiter) || !(name = Astring(data[3]))) {
            return Malformed(list.lsub ? "LSUB" : "LIST");
        }
        list.mailbox = std::move(*name);
        return Untagged{std::move(list)};
    }
    if (head.IsAtom("XGWLIST")) {
        GwListData list;
        std::optional<std::string> name;
        if (data.size() != 5 || !AtomList(data[1], list.attributes) ||
            !Delimiter(data[2], list.delimiter) || !(name = Astring(data[3])) ||
            !Nstring(data[4], list.folder_class)) {
            return Malformed("XGWLIST");
        }
        list.mailbox = std::move(*name);
        return Untagged{std::move(list)};
    }
    if (head.IsAtom("ACL")) {
        AclData acl;
        std::optional<std::string> name;
        if (data.size() < 2 || data.size() % 2 != 0 || !(name = Astring(data[1]))) {
            return Malformed("ACL");
        }
        acl.mailbox = std::move(*name);
        for (size_t i = 2; i + 1 < data.size(); i += 2) {
            auto id = Astring(data[i]);
            auto rights = Astring(data[i + 1]);
            if (!id || !rights) return Malformed("ACL");
            acl.entries.emplace_back(std::move(*id), std::move(*rights));
        }
        return Untagged{std::move(acl)};
    }
    if (head.IsAtom("MYRIGHTS")) {
        std::optional<std::string> name;
        std::optional<std::string> rights;
        if (data.size() != 3 || !(name = Astring(data[1])) || !(rights = Astring(data[2]))) {
            return Malformed("MYRIGHTS");
        }
        return Untagged{MyRightsData{std::move(*name), std::move(*rights)}};
    }
    if (head.IsAtom("STATUS")) {
        MailboxStatusData status;
        std::optional<std::string> name;
        if (data.size() != 3 || !(name = Astring(data[1])) || !data[2].IsList() ||
            data[2].items.size() % 2 != 0) {
            return Malformed("STATUS");
        }
        status.mailbox = std::move(*name);
        const std::vector<Value>& items = data[2].items;
        for (size_t i = 0; i < items.size(); i += 2) {
            auto number = ParseNumber64(items[i + 1]);
            if (!items[i].IsAtom() || !number) return Malformed("STATUS");
            status.items.emplace_back(Upper(items[i].text), *number);
        }
        return Untagged{std::move(status)};
    }
    if (head.IsAtom("XGWINIT")) {
        std::optional<std::string> version;
        std::optional<std::string> proof;
        if (data.size() != 3 || !Nstring(data[1], version) || !(proof = Astring(data[2]))) {
            return Malformed("XGWINIT");
        }
        return Untagged{GwInitData{version.value_or(""), std::move(*proof)}};
    }
    if (head.IsAtom("XGWUSER")) {
        std::optional<std::string> login;
        std::optional<std::string> full_name;
        if (data.size() != 3 || !(login = Astring(data[1])) || !Nstring(data[2], full_name)) {
            return Malformed("XGWUSER");
        }
        return Untagged{GwUserData{std::move(*login), full_name.value_or("")}};
    }
    if (head.IsAtom("XSWAPLET")) {
        if (data.size() != 3 || !data[1].IsString() || !data[2].IsString()) {
            return Malformed("XSWAPLET");
        }
        return Untagged{SwapletData{data[1].text, data[2].text}};
    }
    if (head.IsAtom("SEARCH")) {
        SearchData search;
        for (size_t i = 1; i < data.size(); ++i) {
            auto number = ParseNumber32(data[i]);
            if (!number) return Malformed("SEARCH");
            search.numbers.push_back(*number);
        }
        return Untagged{std::move(search)};
    }
    return Untagged{OtherData{data}};
}

std::string Join(const std::vector<std::string>& items) {
    std::string out = "(";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ' ';
        out += items[i];
    }
    return out + ")";
}

std::string Str(const std::string& text) {
    return Dump(Quoted(text));
}

std::string Str(const std::optional<std::string>& text) {
    return text ? Str(*text) : std::string("NIL");
}

}  // namespace

std::optional<uint64_t> ParseNumber64(const Value& value) {
    if (!value.IsAtom() || value.text.empty() || value.text.size() > 20) return std::nullopt;
    uint64_t n = 0;
    for (char c : value.text) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
        n = n * 10 + digit;
    }
    return n;
}

std::optional<uint32_t> ParseNumber32(const Value& value) {
    auto n = ParseNumber64(value);
    if (!n || *n > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(*n);
}

namespace {

bool HoldsDropped(const std::vector<Value>& values) {
    for (const Value& v : values) {
        if (v.IsDropped() || HoldsDropped(v.items)) return true;
    }
    return false;
}

}  // namespace

Result<Untagged> DecodeUntagged(const Response& response) {
    if (response.kind != Response::Kind::Untagged) return Error{"not an untagged response"};
    if (response.IsStatus()) {
        return Untagged{StatusData{response.status, response.code, response.text}};
    }
    if (response.data.empty()) return Error{"empty response"};
    auto decoded = DecodeData(response.data);
    if (decoded && !std::holds_alternative<FetchData>(decoded.value()) &&
        HoldsDropped(response.data)) {
        const std::vector<Value>& data = response.data;
        std::string name = data.front().IsAtom() ? data.front().text : "untagged";
        if (ParseNumber32(data.front()) && data.size() > 1 && data[1].IsAtom()) name = data[1].text;
        return Error{name + " response with a literal over the size limit"};
    }
    return decoded;
}

std::string Dump(const Untagged& untagged) {
    struct Printer {
        std::string operator()(const StatusData& d) const {
            Response r;
            r.status = d.status;
            r.code = d.code;
            r.text = d.text;
            return Dump(r);
        }
        std::string operator()(const CapabilityData& d) const {
            return "CAPABILITY " + Join(d.names);
        }
        std::string operator()(const ExistsData& d) const {
            return std::to_string(d.count) + " EXISTS";
        }
        std::string operator()(const RecentData& d) const {
            return std::to_string(d.count) + " RECENT";
        }
        std::string operator()(const ExpungeData& d) const {
            return std::to_string(d.number) + " EXPUNGE";
        }
        std::string operator()(const FetchData& d) const {
            std::string out = std::to_string(d.number) + " FETCH (";
            if (d.uid) out += " UID " + std::to_string(*d.uid);
            if (d.flags) out += " FLAGS " + Join(*d.flags);
            if (d.size) out += " RFC822.SIZE " + std::to_string(*d.size);
            for (const auto& s : d.sections) {
                out +=
                    " " + s.name + " " +
                    (s.dropped ? "{" + std::to_string(s.dropped) + " bytes dropped}" : Str(s.text));
            }
            return out + " )";
        }
        std::string operator()(const FlagsData& d) const { return "FLAGS " + Join(d.flags); }
        std::string operator()(const ListData& d) const {
            return std::string(d.lsub ? "LSUB " : "LIST ") + Join(d.attributes) + " " +
                   Str(std::string(d.delimiter ? 1 : 0, d.delimiter)) + " " + Str(d.mailbox);
        }
        std::string operator()(const GwListData& d) const {
            return "XGWLIST " + Join(d.attributes) + " " +
                   Str(std::string(d.delimiter ? 1 : 0, d.delimiter)) + " " + Str(d.mailbox) + " " +
                   Str(d.folder_class);
        }
        std::string operator()(const AclData& d) const {
            std::string out = "ACL " + Str(d.mailbox);
            for (const auto& [id, rights] : d.entries)
                out += " " + Str(id) + " " + Str(rights);
            return out;
        }
        std::string operator()(const MyRightsData& d) const {
            return "MYRIGHTS " + Str(d.mailbox) + " " + Str(d.rights);
        }
        std::string operator()(const MailboxStatusData& d) const {
            std::string out = "STATUS " + Str(d.mailbox) + " (";
            for (const auto& [name, n] : d.items)
                out += " " + name + " " + std::to_string(n);
            return out + " )";
        }
        std::string operator()(const GwInitData& d) const {
            return "XGWINIT " + Str(d.version) + " " + Str(d.proof);
        }
        std::string operator()(const GwUserData& d) const {
            return "XGWUSER " + Str(d.login) + " " + Str(d.full_name);
        }
        std::string operator()(const SwapletData& d) const {
            return "XSWAPLET " + Str(d.installer) + " " + Str(d.signature);
        }
        std::string operator()(const SearchData& d) const {
            std::string out = "SEARCH";
            for (uint32_t n : d.numbers)
                out += " " + std::to_string(n);
            return out;
        }
        std::string operator()(const OtherData& d) const {
            std::string out = "other:";
            for (const Value& v : d.data)
                out += " " + Dump(v);
            return out;
        }
    };
    return std::visit(Printer{}, untagged);
}

}  // namespace cclient
