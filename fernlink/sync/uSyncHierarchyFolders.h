#pragma once

#include <optional>
#include <string>

#include "platform/com/ptr.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imsg_store.h"
#include "platform/mapi/prop_tag.h"

// The few MAPI steps the folder reconciliation repeats, each returning the MAPI result so that a
// failing step can end what it belongs to without a message.
namespace fernlink::hierarchy {

// Opens folder `entryId` of `container` (a store or a folder) with best access. An object that
// opens but is no folder gives MAPI_E_INVALID_ENTRYID.
[[nodiscard]] mapi::HRESULT OpenFolder(mapi::IMsgStore* container, const std::string& entryId,
                                       com::Ptr<mapi::IMAPIFolder>& folder);
[[nodiscard]] mapi::HRESULT OpenFolder(mapi::IMAPIContainer* container, const std::string& entryId,
                                       com::Ptr<mapi::IMAPIFolder>& folder);

// The store's IPM subtree folder, named by its PR_IPM_SUBTREE_ENTRYID.
[[nodiscard]] mapi::HRESULT OpenIPMSubtree(mapi::IMsgStore* store,
                                           com::Ptr<mapi::IMAPIFolder>& folder);

// A binary (entry identifier) or 8-bit string property as bytes; nothing when it cannot be read.
std::optional<std::string> ReadBytes(mapi::IMAPIProp* object, mapi::PropTag tag);
std::optional<std::string> ReadString(mapi::IMAPIProp* object, mapi::PropTag tag);

// Sets an 8-bit string property and saves the object (SaveChanges(0)).
[[nodiscard]] mapi::HRESULT SetStringAndSave(mapi::IMAPIProp* object, mapi::PropTag tag,
                                             const std::string& value);

// Whether the store's CompareEntryIDs finds both identifiers naming the same object; false when
// it cannot compare them.
bool SameEntry(mapi::IMsgStore* store, const std::string& a, const std::string& b);

}  // namespace fernlink::hierarchy
