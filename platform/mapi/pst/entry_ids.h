#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/mapi/imapi_container.h"
#include "platform/mapi/mapi_uid.h"

namespace mapi::pst {

// Entry identifiers of folders and messages follow the MAPI layout: 4 flag bytes, the 16-byte
// UID of the store, and the object's number in the store (4 bytes, little-endian): 24 bytes.
struct ObjectEntryId {
    MAPIUID store_uid{};
    std::uint32_t node = 0;
};
Binary MakeObjectEntryId(const MAPIUID& store_uid, std::uint32_t node);
// nullopt when `entry_id` does not have this layout.
std::optional<ObjectEntryId> ParseObjectEntryId(EntryIdRef entry_id);

// Entry identifiers of stores: 4 flag bytes, the provider UID (PR_MDB_PROVIDER), a 4-byte layout
// version (1), the store's UID and the store file's path in UTF-8 with a terminating zero byte.
struct StoreEntryId {
    MAPIUID provider_uid{};
    MAPIUID store_uid{};
    std::string path;
};
Binary MakeStoreEntryId(const StoreEntryId& id);
std::optional<StoreEntryId> ParseStoreEntryId(EntryIdRef entry_id);

}  // namespace mapi::pst
