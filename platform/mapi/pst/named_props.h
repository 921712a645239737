#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/mapi/named_prop.h"
#include "platform/mapi/pst/sqlite.h"

namespace mapi::pst {

// The named-property mapping of one store file: names to identifiers from 0x8000 and back, kept in
// the file and cached here. Names are never removed, so the cache only ever grows. A number in
// PS_MAPI names the property of that identifier itself (below 0x8000).
class NamedPropMap {
public:
    // The identifier of `name`, or 0 when it has none. `db` is in a transaction.
    ULONG Find(Database& db, const MAPINAMEID& name);
    // The identifier of `name`, created when missing; 0 when no identifier is left. `db` is in a
    // write transaction.
    ULONG FindOrCreate(Database& db, const MAPINAMEID& name);
    // The name behind identifier `id`.
    std::optional<MAPINAMEID> NameOf(Database& db, ULONG id);
    // Every mapped name with its identifier.
    std::vector<std::pair<ULONG, MAPINAMEID>> All(Database& db);
    // Forgets the cache: after a transaction that created mappings failed to commit.
    void Invalidate();

private:
    static std::string Key(const MAPINAMEID& name);
    // Reads mappings added to the file since the last refresh (by this or another process).
    void Refresh(Database& db);

    std::mutex mutex_;
    std::unordered_map<std::string, ULONG> by_name_;
    std::map<ULONG, MAPINAMEID> by_id_;
    ULONG highest_ = 0;
};

}  // namespace mapi::pst
