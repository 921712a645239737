#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/mapi/pst/entry_ids.h"
#include "platform/mapi/pst/store_file.h"

namespace mapi::pst {

// What every object opened from one store open shares: the file, the provider it was opened as,
// the store's entry identifier and whether it may be changed.
struct StoreContext {
    std::shared_ptr<StoreFile> file;
    MAPIUID provider_uid{};
    Binary store_entry_id;
    bool writable = false;

    Binary EntryIdOf(std::int64_t node) const {
        return MakeObjectEntryId(file->uid(), static_cast<std::uint32_t>(node));
    }
    // The object number an entry identifier names in this store; nullopt for identifiers of
    // other stores or of another layout.
    std::optional<std::int64_t> NodeOf(EntryIdRef entry_id) const {
        auto id = ParseObjectEntryId(entry_id);
        if (!id || id->store_uid != file->uid()) return std::nullopt;
        return id->node;
    }
};

using StoreContextPtr = std::shared_ptr<const StoreContext>;

}  // namespace mapi::pst
