#pragma once

#include <optional>

#include "platform/mapi/pst/prop_rules.h"
#include "platform/mapi/pst/store_context.h"
#include "platform/mapi/pst/store_ops.h"

namespace mapi::pst {

// The properties of one folder: stored ones and the computed ones (identifiers, subfolders,
// counts), read through `db` inside the caller's transaction.
class FolderView final : public ObjectView {
public:
    FolderView(const StoreContext& context, Database& db, const FolderRow& row,
               std::optional<std::int32_t> depth = std::nullopt)
        : context_(context), db_(db), row_(row), depth_(depth) {}

    std::optional<PropValue> Lookup(PropTag tag) const override;
    PropTagArray AllTags() const override;

    static bool IsComputed(PropTag tag);

private:
    const StoreContext& context_;
    Database& db_;
    const FolderRow& row_;
    std::optional<std::int32_t> depth_;
};

}  // namespace mapi::pst
