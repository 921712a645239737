/*
 * Implements the NameSpace object. GetFolderFromID and GetItemFromID take hexadecimal entry and
 * optional store identifiers, turn them into bytes with HexToBin, and hand them to
 * FolderObject::Open or ItemObject::Open. The dispatch methods and the C++ methods share that
 * parsing.
 */
#include "platform/outlook/object_model/name_space.h"

#include "platform/outlook/object_model/hex_ids.h"

namespace outlook {
namespace {

struct ParsedIds {
    mapi::Binary entry;
    std::optional<mapi::Binary> store;
};

// The entry must be non-empty, valid hex. An empty store string means no store, but any other
// invalid one fails; for example, entry 0G or an empty entry gives E_INVALIDARG.
HRESULT ParseIds(std::string_view entryId, std::string_view storeId, ParsedIds& ids) {
    auto entry = HexToBin(entryId);
    if (!entry || entry->empty()) return com::E_INVALIDARG;
    ids.entry = std::move(*entry);
    if (!storeId.empty()) {
        auto store = HexToBin(storeId);
        if (!store) return com::E_INVALIDARG;
        ids.store = std::move(*store);
    }
    return com::S_OK;
}

template <class Getter>
com::DispatchMembers::Caller ById(Getter get) {
    return [get](std::span<com::Variant> params, com::Variant& out) {
        // The entry is required. The store is the optional second parameter; when StringParam
        // yields nothing it becomes empty, which means no store.
        if (params.empty()) return com::DISP_E_BADPARAMCOUNT;
        auto entry = params[0].ToString();
        if (!entry) return com::DISP_E_TYPEMISMATCH;
        auto store = com::StringParam(params, 1).value_or("");
        return get(*entry, store, out);
    };
}

}  // namespace

NameSpace::NameSpace(ModelContextPtr context) : context_(std::move(context)) {
    members()
        .Property("Type",
                  [](std::span<com::Variant>, com::Variant& out) {
                      out = "MAPI";
                      return com::S_OK;
                  })
        .Method("GetFolderFromID",
                ById([this](const std::string& entry, const std::string& store, com::Variant& out) {
                    com::Ptr<FolderObject> folder;
                    HRESULT hr = GetFolderFromID(entry, store, folder);
                    // out is set only on success, so a failed lookup leaves it as the caller
                    // passed it.
                    if (com::Succeeded(hr)) out = com::Ptr<com::IDispatch>(folder);
                    return hr;
                }))
        .Method("GetItemFromID",
                ById([this](const std::string& entry, const std::string& store, com::Variant& out) {
                    com::Ptr<ItemObject> item;
                    HRESULT hr = GetItemFromID(entry, store, item);
                    if (com::Succeeded(hr)) out = com::Ptr<com::IDispatch>(item);
                    return hr;
                }));
}

HRESULT NameSpace::GetFolderFromID(std::string_view entryId, std::string_view storeId,
                                   com::Ptr<FolderObject>& folder) const {
    // Cleared first so that a parse failure also leaves folder null.
    folder = nullptr;
    ParsedIds ids;
    HRESULT hr = ParseIds(entryId, storeId, ids);
    if (com::Failed(hr)) return hr;
    // ids.store is passed as a pointer, which is null when no store was given.
    return FolderObject::Open(context_, ids.entry, ids.store ? &*ids.store : nullptr, folder);
}

HRESULT NameSpace::GetItemFromID(std::string_view entryId, std::string_view storeId,
                                 com::Ptr<ItemObject>& item) const {
    item = nullptr;
    ParsedIds ids;
    HRESULT hr = ParseIds(entryId, storeId, ids);
    if (com::Failed(hr)) return hr;
    return ItemObject::Open(context_, ids.entry, ids.store ? &*ids.store : nullptr, item);
}

}  // namespace outlook
