#include "platform/mapi/pst/entry_ids.h"

#include <algorithm>

namespace mapi::pst {
namespace {

constexpr std::size_t kObjectSize = 24;
constexpr std::size_t kStoreHeaderSize = 40;
constexpr std::uint32_t kStoreLayoutVersion = 1;

void PutU32(Binary& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t GetU32(EntryIdRef in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
    return v;
}

MAPIUID GetUid(EntryIdRef in, std::size_t at) {
    MAPIUID uid{};
    std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(at), uid.size(), uid.begin());
    return uid;
}

}  // namespace

Binary MakeObjectEntryId(const MAPIUID& store_uid, std::uint32_t node) {
    Binary out(kObjectSize, 0);
    std::copy(store_uid.begin(), store_uid.end(), out.begin() + 4);
    for (int i = 0; i < 4; ++i)
        out[20 + i] = static_cast<std::uint8_t>(node >> (8 * i));
    return out;
}

std::optional<ObjectEntryId> ParseObjectEntryId(EntryIdRef entry_id) {
    if (entry_id.size() != kObjectSize) return std::nullopt;
    ObjectEntryId id;
    id.store_uid = GetUid(entry_id, 4);
    id.node = GetU32(entry_id, 20);
    if (id.node == 0) return std::nullopt;
    return id;
}

Binary MakeStoreEntryId(const StoreEntryId& id) {
    Binary out(4, 0);
    out.insert(out.end(), id.provider_uid.begin(), id.provider_uid.end());
    PutU32(out, kStoreLayoutVersion);
    out.insert(out.end(), id.store_uid.begin(), id.store_uid.end());
    out.insert(out.end(), id.path.begin(), id.path.end());
    out.push_back(0);
    return out;
}

std::optional<StoreEntryId> ParseStoreEntryId(EntryIdRef entry_id) {
    if (entry_id.size() <= kStoreHeaderSize || entry_id.back() != 0) return std::nullopt;
    if (GetU32(entry_id, 20) != kStoreLayoutVersion) return std::nullopt;
    StoreEntryId id;
    id.provider_uid = GetUid(entry_id, 4);
    id.store_uid = GetUid(entry_id, 24);
    auto path = entry_id.subspan(kStoreHeaderSize, entry_id.size() - kStoreHeaderSize - 1);
    if (std::find(path.begin(), path.end(), 0) != path.end()) return std::nullopt;
    id.path.assign(path.begin(), path.end());
    return id;
}

}  // namespace mapi::pst
