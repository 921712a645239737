#pragma once

#include <memory>

#include "platform/mapi/pst/store_context.h"
#include "platform/mapi/table_view.h"

namespace mapi::pst {

// The rows of a folder's contents table (normal or associated messages, in creation order) and of
// its hierarchy table (subfolders; with `whole_subtree` every folder below, depth first, with
// PR_DEPTH). Each walk reads one consistent snapshot of the store.
std::shared_ptr<RowProvider> MakeContentsRows(StoreContextPtr context, std::int64_t folder,
                                              bool associated);
std::shared_ptr<RowProvider> MakeHierarchyRows(StoreContextPtr context, std::int64_t folder,
                                               bool whole_subtree);

}  // namespace mapi::pst
