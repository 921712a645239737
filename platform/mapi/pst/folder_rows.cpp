#include "platform/mapi/pst/folder_rows.h"

#include "platform/mapi/flags.h"
#include "platform/mapi/pst/blob_codec.h"
#include "platform/mapi/pst/errors.h"
#include "platform/mapi/pst/folder_view.h"
#include "platform/mapi/pst/store_ops.h"
#include "platform/mapi/tags.h"

namespace mapi::pst {
namespace {

const PropTagArray kContentsColumns = {PR_ENTRYID,       PR_MESSAGE_CLASS,          PR_SUBJECT,
                                       PR_MESSAGE_FLAGS, PR_LAST_MODIFICATION_TIME, PR_HASATTACH};
const PropTagArray kHierarchyColumns = {PR_ENTRYID, PR_DISPLAY_NAME, PR_CONTAINER_CLASS,
                                        PR_SUBFOLDERS, PR_CONTENT_COUNT};

// One row of a contents table, read straight from the stored record: only the properties a
// restriction or column asks for are decoded, and large values are fetched only when asked for.
class MessageRowSource final : public PropSource {
public:
    MessageRowSource(const StoreContext& context, Database& db, std::int64_t folder,
                     bool associated)
        : context_(context), db_(db), folder_(folder), associated_(associated) {}

    void Reset(std::int64_t id, bool has_attach, std::span<const std::uint8_t> props) {
        id_ = id;
        has_attach_ = has_attach;
        props_ = props;
        large_.reset();
    }

    std::optional<PropValue> Lookup(PropTag tag) const override {
        switch (PROP_ID(tag)) {
            case PROP_ID(PR_ENTRYID):
                return BinaryProp(PR_ENTRYID, context_.EntryIdOf(id_));
            case PROP_ID(PR_RECORD_KEY):
                return BinaryProp(PR_RECORD_KEY, context_.EntryIdOf(id_));
            case PROP_ID(PR_INSTANCE_KEY):
                return BinaryProp(PR_INSTANCE_KEY, context_.EntryIdOf(id_));
            case PROP_ID(PR_PARENT_ENTRYID):
                return BinaryProp(PR_PARENT_ENTRYID, context_.EntryIdOf(folder_));
            case PROP_ID(PR_STORE_ENTRYID):
                return BinaryProp(PR_STORE_ENTRYID, context_.store_entry_id);
            case PROP_ID(PR_STORE_RECORD_KEY):
                return BinaryProp(PR_STORE_RECORD_KEY, ToBinary(context_.file->uid()));
            case PROP_ID(PR_OBJECT_TYPE):
                return LongProp(PR_OBJECT_TYPE, MAPI_MESSAGE);
            case PROP_ID(PR_HASATTACH):
                return BoolProp(PR_HASATTACH, has_attach_);
            case PROP_ID(PR_MESSAGE_FLAGS):
                return LongProp(PR_MESSAGE_FLAGS, Flags());
            default:
                break;
        }
        bool in_content = false;
        auto found = FindInPropertyList(props_, tag, in_content);
        if (!in_content) return found;
        if (!large_) {
            auto content = ReadContent(db_, id_);
            if (!content) ThrowCorrupt("a message without content record");
            large_ = DecodeLargeValues(*content);
        }
        const PropValue* value = large_->Find(tag);
        if (value == nullptr) ThrowCorrupt("a large value missing from its content record");
        return *value;
    }

private:
    // The stored flags with the provider's own bits as the record stands (records written before
    // the provider kept them lack them).
    std::int32_t Flags() const {
        bool in_content = false;
        auto stored = FindInPropertyList(props_, PR_MESSAGE_FLAGS, in_content);
        const auto* value = stored ? stored->As<std::int32_t>() : nullptr;
        auto flags =
            static_cast<ULONG>(value ? *value : 0) & ~(MSGFLAG_HASATTACH | MSGFLAG_ASSOCIATED);
        if (has_attach_) flags |= MSGFLAG_HASATTACH;
        if (associated_) flags |= MSGFLAG_ASSOCIATED;
        return static_cast<std::int32_t>(flags);
    }

    const StoreContext& context_;
    Database& db_;
    std::int64_t folder_;
    bool associated_;
    std::int64_t id_ = 0;
    bool has_attach_ = false;
    std::span<const std::uint8_t> props_;
    mutable std::optional<PropertyBag> large_;
};

class ContentsRows final : public RowProvider {
public:
    ContentsRows(StoreContextPtr context, std::int64_t folder, bool associated)
        : context_(std::move(context)), folder_(folder), associated_(associated) {}

    HRESULT ForEachRow(const std::function<bool(const PropSource&)>& visit) override {
        return Guard([&] {
            context_->file->Read([&](Database& db) {
                if (!FolderExists(db, folder_)) {
                    throw ProviderError(MAPI_E_OBJECT_DELETED, "the folder was deleted");
                }
                auto stmt = db.Prepare(
                    "SELECT id, has_attach, props FROM messages WHERE folder = ?1 AND assoc = ?2 "
                    "ORDER BY id");
                stmt.Bind(1, folder_).Bind(2, std::int64_t{associated_ ? 1 : 0});
                MessageRowSource row(*context_, db, folder_, associated_);
                while (stmt.Step()) {
                    row.Reset(stmt.Int(0), stmt.Int(1) != 0, stmt.Blob(2));
                    if (!visit(row)) break;
                }
            });
            return S_OK;
        });
    }

    PropTagArray DefaultColumns() const override { return kContentsColumns; }

private:
    StoreContextPtr context_;
    std::int64_t folder_;
    bool associated_;
};

class HierarchyRows final : public RowProvider {
public:
    HierarchyRows(StoreContextPtr context, std::int64_t folder, bool whole_subtree)
        : context_(std::move(context)), folder_(folder), whole_subtree_(whole_subtree) {}

    HRESULT ForEachRow(const std::function<bool(const PropSource&)>& visit) override {
        return Guard([&] {
            context_->file->Read([&](Database& db) {
                if (!FolderExists(db, folder_)) {
                    throw ProviderError(MAPI_E_OBJECT_DELETED, "the folder was deleted");
                }
                std::vector<std::int64_t> seen{folder_};
                Walk(db, folder_, 1, seen, visit);
            });
            return S_OK;
        });
    }

    PropTagArray DefaultColumns() const override { return kHierarchyColumns; }

private:
    // Visits the children of `parent`, and below them when the whole subtree is asked for; false
    // once the visitor has had enough.
    bool Walk(Database& db, std::int64_t parent, std::int32_t depth,
              std::vector<std::int64_t>& seen,
              const std::function<bool(const PropSource&)>& visit) {
        for (const auto& child : ChildFolders(db, parent)) {
            std::optional<std::int32_t> row_depth;
            if (whole_subtree_) row_depth = depth;
            if (!visit(FolderView(*context_, db, child, row_depth))) return false;
            if (!whole_subtree_) continue;
            // A damaged file whose parents form a loop must not make the walk endless.
            if (std::find(seen.begin(), seen.end(), child.id) != seen.end()) continue;
            seen.push_back(child.id);
            if (!Walk(db, child.id, depth + 1, seen, visit)) return false;
        }
        return true;
    }

    StoreContextPtr context_;
    std::int64_t folder_;
    bool whole_subtree_;
};

}  // namespace

std::shared_ptr<RowProvider> MakeContentsRows(StoreContextPtr context, std::int64_t folder,
                                              bool associated) {
    return std::make_shared<ContentsRows>(std::move(context), folder, associated);
}

std::shared_ptr<RowProvider> MakeHierarchyRows(StoreContextPtr context, std::int64_t folder,
                                               bool whole_subtree) {
    return std::make_shared<HierarchyRows>(std::move(context), folder, whole_subtree);
}

}  // namespace mapi::pst
