#pragma once

// Typed forms of the untagged responses the library acts on. The tokenizer knows nothing of them;
// DecodeUntagged turns a tokenized response into one of these values.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/cclient/response.h"
#include "platform/cclient/result.h"

namespace cclient {

// "* OK/NO/BAD/BYE/PREAUTH [code] text"
struct StatusData {
    ResponseStatus status = ResponseStatus::None;
    std::vector<Value> code;
    std::string text;
    bool operator==(const StatusData&) const = default;
};

struct CapabilityData {
    std::vector<std::string> names;
    bool operator==(const CapabilityData&) const = default;
};

struct ExistsData {
    uint32_t count = 0;
    bool operator==(const ExistsData&) const = default;
};

struct RecentData {
    uint32_t count = 0;
    bool operator==(const RecentData&) const = default;
};

struct ExpungeData {
    uint32_t number = 0;
    bool operator==(const ExpungeData&) const = default;
};

struct FetchData {
    struct Section {
        std::string name;                 // upper case as the server names it: "BODY[]", "RFC822"
        std::optional<std::string> text;  // nullopt for NIL
        uint64_t dropped = 0;             // over the literal limit: its size (text is then empty)
        bool operator==(const Section&) const = default;
    };
    uint32_t number = 0;
    std::optional<uint32_t> uid;
    std::optional<std::vector<std::string>> flags;
    std::optional<uint64_t> size;
    std::vector<Section> sections;
    bool operator==(const FetchData&) const = default;
};

struct FlagsData {
    std::vector<std::string> flags;
    bool operator==(const FlagsData&) const = default;
};

// LIST and LSUB.
struct ListData {
    bool lsub = false;
    std::vector<std::string> attributes;
    char delimiter = '\0';  // '\0' for NIL
    std::string mailbox;
    bool operator==(const ListData&) const = default;
};

// "* XGWLIST (attributes) delimiter mailbox class"
struct GwListData {
    std::vector<std::string> attributes;
    char delimiter = '\0';
    std::string mailbox;
    std::optional<std::string> folder_class;  // nullopt for NIL
    bool operator==(const GwListData&) const = default;
};

struct AclData {
    std::string mailbox;
    std::vector<std::pair<std::string, std::string>> entries;  // identifier, rights letters
    bool operator==(const AclData&) const = default;
};

struct MyRightsData {
    std::string mailbox;
    std::string rights;
    bool operator==(const MyRightsData&) const = default;
};

// "* STATUS mailbox (MESSAGES 3 UIDNEXT 7 ...)"
struct MailboxStatusData {
    std::string mailbox;
    std::vector<std::pair<std::string, uint64_t>> items;  // item names upper case
    bool operator==(const MailboxStatusData&) const = default;
};

struct GwInitData {
    std::string version;  // empty for NIL
    std::string proof;
    bool operator==(const GwInitData&) const = default;
};

struct GwUserData {
    std::string login;
    std::string full_name;  // empty for NIL
    bool operator==(const GwUserData&) const = default;
};

struct SwapletData {
    std::string installer;
    std::string signature;
    bool operator==(const SwapletData&) const = default;
};

struct SearchData {
    std::vector<uint32_t> numbers;
    bool operator==(const SearchData&) const = default;
};

// Anything the library does not act on.
struct OtherData {
    std::vector<Value> data;
    bool operator==(const OtherData&) const = default;
};

using Untagged =
    std::variant<StatusData, CapabilityData, ExistsData, RecentData, ExpungeData, FetchData,
                 FlagsData, ListData, GwListData, AclData, MyRightsData, MailboxStatusData,
                 GwInitData, GwUserData, SwapletData, SearchData, OtherData>;

// Decodes an untagged response. A response the library knows by name but whose shape is wrong
// gives an error naming it; unknown responses become OtherData. A literal dropped for its size
// is kept (as a size) only in a FETCH section; anywhere else the response is an error.
Result<Untagged> DecodeUntagged(const Response& response);

// Readable one-line form for test failures.
std::string Dump(const Untagged& untagged);

// Parses an IMAP number (digits only, at most 2^32-1 for 32-bit results).
std::optional<uint32_t> ParseNumber32(const Value& value);
std::optional<uint64_t> ParseNumber64(const Value& value);

}  // namespace cclient
