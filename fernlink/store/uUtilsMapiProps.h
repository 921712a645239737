#pragma once

#include <string>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imsg_store.h"
#include "platform/mapi/prop_tag.h"

namespace fernlink {

// Whether `folder` is the store's IPM subtree ("Top of Personal Folders"): the store's
// CompareEntryIDs finds the folder's PR_ENTRYID equal to the store's PR_IPM_SUBTREE_ENTRYID.
// False when either is missing or anything fails.
bool IsIPMSubtree(mapi::IMAPIFolder* folder, mapi::IMsgStore* store);

// Writes a multi-valued binary property (type PT_MV_BINARY) from byte strings: a non-empty list
// becomes one value per string; an empty list deletes the property (a property already absent is
// no failure). A tag of any other type touches nothing and gives MAPI_E_INVALID_TYPE.
[[nodiscard]] com::HRESULT SetMVBinaryProp(mapi::PropTag tag, mapi::IMAPIProp* object,
                                           const std::vector<std::string>& values);

}  // namespace fernlink
