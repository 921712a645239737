/*
 * Implements the small MAPI helpers of the hierarchy namespace. Both OpenFolder overloads share
 * one template that opens by entry identifier and then checks that the object is a folder. The
 * readers return nothing instead of an error code, and SameEntry leaves the comparison of
 * identifiers to the store.
 */
#include "fernlink/sync/uSyncHierarchyFolders.h"

#include <cstdint>

#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"

namespace fernlink::hierarchy {

using namespace mapi;

namespace {

// Views the string's bytes without copying them, so the string must outlive the reference.
EntryIdRef Ref(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

template <class Container>
HRESULT OpenFolderOf(Container* container, const std::string& entryId,
                     com::Ptr<IMAPIFolder>& folder) {
    // The folder is cleared first, so a caller never keeps a previous folder when this call fails.
    folder = nullptr;
    if (container == nullptr) return MAPI_E_INVALID_PARAMETER;
    ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    // MAPI_BEST_ACCESS asks for write access where the provider allows it and read access
    // otherwise.
    const HRESULT hr = container->OpenEntry(Ref(entryId), nullptr, MAPI_BEST_ACCESS, type, object);
    if (com::Failed(hr)) return hr;
    folder = object.template As<IMAPIFolder>();
    return folder ? S_OK : MAPI_E_INVALID_ENTRYID;
}

}  // namespace

HRESULT OpenFolder(IMsgStore* container, const std::string& entryId,
                   com::Ptr<IMAPIFolder>& folder) {
    return OpenFolderOf(container, entryId, folder);
}

HRESULT OpenFolder(IMAPIContainer* container, const std::string& entryId,
                   com::Ptr<IMAPIFolder>& folder) {
    return OpenFolderOf(container, entryId, folder);
}

HRESULT OpenIPMSubtree(IMsgStore* store, com::Ptr<IMAPIFolder>& folder) {
    folder = nullptr;
    auto id = ReadBytes(store, PR_IPM_SUBTREE_ENTRYID);
    if (!id) return MAPI_E_NOT_FOUND;
    return OpenFolder(store, *id, folder);
}

std::optional<std::string> ReadBytes(IMAPIProp* object, PropTag tag) {
    PropValue value;
    if (object == nullptr || HrGetOneProp(object, tag, value) != S_OK) return std::nullopt;
    const auto* bytes = value.As<Binary>();
    // A property of another type yields nothing rather than an empty value.
    if (bytes == nullptr) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::optional<std::string> ReadString(IMAPIProp* object, PropTag tag) {
    PropValue value;
    if (object == nullptr || HrGetOneProp(object, tag, value) != S_OK) return std::nullopt;
    const auto* text = value.As<std::string>();
    if (text == nullptr) return std::nullopt;
    return *text;
}

HRESULT SetStringAndSave(IMAPIProp* object, PropTag tag, const std::string& value) {
    if (object == nullptr) return MAPI_E_INVALID_PARAMETER;
    const HRESULT hr = HrSetOneProp(object, String8Prop(tag, value));
    if (com::Failed(hr)) return hr;
    // Saving only follows a successful set, and its result is what the caller receives.
    return object->SaveChanges(0);
}

bool SameEntry(IMsgStore* store, const std::string& a, const std::string& b) {
    ULONG same = MAPI_FALSE;
    // Both the call and its verdict must succeed; a comparison that cannot be made counts as
    // different folders.
    return store != nullptr && store->CompareEntryIDs(Ref(a), Ref(b), 0, same) == S_OK &&
           same == MAPI_TRUE;
}

}  // namespace fernlink::hierarchy
