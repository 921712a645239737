#include "platform/mapi/pst/named_props.h"

#include "platform/mapi/pst/errors.h"

namespace mapi::pst {
namespace {

bool IsMapiNumber(const MAPINAMEID& name) {
    return name.guid == PS_MAPI && name.kind == MNID_ID;
}

std::vector<std::uint8_t> NameBytes(const std::u16string& name) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(name.size() * 2);
    for (char16_t c : name) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

}  // namespace

std::string NamedPropMap::Key(const MAPINAMEID& name) {
    auto guid = com::GuidToBytes(name.guid);
    std::string key(guid.begin(), guid.end());
    key += static_cast<char>(name.kind);
    if (name.kind == MNID_ID) {
        key.append(reinterpret_cast<const char*>(&name.id), sizeof name.id);
    } else {
        auto bytes = NameBytes(name.name);
        key.append(bytes.begin(), bytes.end());
    }
    return key;
}

void NamedPropMap::Refresh(Database& db) {
    auto stmt = db.Prepare("SELECT id, guid, kind, lid, name FROM named_props WHERE id > ?1");
    stmt.Bind(1, static_cast<std::int64_t>(highest_));
    while (stmt.Step()) {
        std::int64_t id = stmt.Int(0);
        auto guid = stmt.Blob(1);
        std::int64_t kind = stmt.Int(2);
        auto name_bytes = stmt.Blob(4);
        if (id < kFirstNamedPropId || id > kLastNamedPropId || guid.size() != 16 ||
            (kind != MNID_ID && kind != MNID_STRING) || name_bytes.size() % 2 != 0) {
            ThrowCorrupt("a bad named-property mapping");
        }
        MAPINAMEID name;
        name.guid = com::GuidFromBytes(guid.first<16>());
        name.kind = static_cast<ULONG>(kind);
        if (name.kind == MNID_ID) {
            name.id = static_cast<std::int32_t>(stmt.Int(3));
        } else {
            for (std::size_t i = 0; i < name_bytes.size(); i += 2) {
                name.name += static_cast<char16_t>(name_bytes[i] | name_bytes[i + 1] << 8);
            }
        }
        auto uid = static_cast<ULONG>(id);
        by_name_[Key(name)] = uid;
        by_id_[uid] = std::move(name);
        highest_ = std::max(highest_, uid);
    }
}

ULONG NamedPropMap::Find(Database& db, const MAPINAMEID& name) {
    if (IsMapiNumber(name)) {
        return name.id > 0 && name.id < static_cast<std::int32_t>(kFirstNamedPropId)
                   ? static_cast<ULONG>(name.id)
                   : 0;
    }
    std::lock_guard lock(mutex_);
    std::string key = Key(name);
    auto it = by_name_.find(key);
    if (it != by_name_.end()) return it->second;
    Refresh(db);
    it = by_name_.find(key);
    return it == by_name_.end() ? 0 : it->second;
}

ULONG NamedPropMap::FindOrCreate(Database& db, const MAPINAMEID& name) {
    if (ULONG id = Find(db, name); id != 0 || IsMapiNumber(name)) return id;
    std::lock_guard lock(mutex_);
    Refresh(db);
    std::string key = Key(name);
    if (auto it = by_name_.find(key); it != by_name_.end()) return it->second;
    ULONG id = std::max<ULONG>(highest_ + 1, kFirstNamedPropId);
    if (id > kLastNamedPropId) return 0;
    auto stmt =
        db.Prepare("INSERT INTO named_props(id, guid, kind, lid, name) VALUES(?1, ?2, ?3, ?4, ?5)");
    auto guid = com::GuidToBytes(name.guid);
    auto bytes = name.kind == MNID_STRING ? NameBytes(name.name) : std::vector<std::uint8_t>{};
    stmt.Bind(1, static_cast<std::int64_t>(id))
        .Bind(2, std::span<const std::uint8_t>(guid))
        .Bind(3, static_cast<std::int64_t>(name.kind))
        .Bind(4, static_cast<std::int64_t>(name.kind == MNID_ID ? name.id : 0))
        .Bind(5, std::span<const std::uint8_t>(bytes));
    stmt.Run();
    // The cache learns the mapping from the file on the next Refresh; a transaction that creates
    // mappings and then fails calls Invalidate.
    return id;
}

void NamedPropMap::Invalidate() {
    std::lock_guard lock(mutex_);
    by_name_.clear();
    by_id_.clear();
    highest_ = 0;
}

std::optional<MAPINAMEID> NamedPropMap::NameOf(Database& db, ULONG id) {
    if (id < kFirstNamedPropId) return NamedId(PS_MAPI, static_cast<std::int32_t>(id));
    std::lock_guard lock(mutex_);
    auto it = by_id_.find(id);
    if (it == by_id_.end()) {
        Refresh(db);
        it = by_id_.find(id);
        if (it == by_id_.end()) return std::nullopt;
    }
    return it->second;
}

std::vector<std::pair<ULONG, MAPINAMEID>> NamedPropMap::All(Database& db) {
    std::lock_guard lock(mutex_);
    Refresh(db);
    return {by_id_.begin(), by_id_.end()};
}

}  // namespace mapi::pst
