#include "platform/mapi/pst/folder_view.h"

#include "platform/mapi/flags.h"
#include "platform/mapi/tags.h"

namespace mapi::pst {
namespace {

constexpr std::initializer_list<PropTag> kComputed = {
    PR_ENTRYID,       PR_RECORD_KEY,         PR_INSTANCE_KEY, PR_PARENT_ENTRYID,
    PR_STORE_ENTRYID, PR_STORE_RECORD_KEY,   PR_OBJECT_TYPE,  PR_SUBFOLDERS,
    PR_CONTENT_COUNT, PR_ASSOC_CONTENT_COUNT};

}  // namespace

bool FolderView::IsComputed(PropTag tag) {
    return IsOneOf(tag, kComputed) || PROP_ID(tag) == PROP_ID(PR_DEPTH);
}

std::optional<PropValue> FolderView::Lookup(PropTag tag) const {
    switch (PROP_ID(tag)) {
        case PROP_ID(PR_ENTRYID):
            return BinaryProp(PR_ENTRYID, context_.EntryIdOf(row_.id));
        case PROP_ID(PR_RECORD_KEY):
            return BinaryProp(PR_RECORD_KEY, context_.EntryIdOf(row_.id));
        case PROP_ID(PR_INSTANCE_KEY):
            return BinaryProp(PR_INSTANCE_KEY, context_.EntryIdOf(row_.id));
        case PROP_ID(PR_PARENT_ENTRYID):
            // The root folder is its own parent.
            return BinaryProp(PR_PARENT_ENTRYID, context_.EntryIdOf(row_.parent.value_or(row_.id)));
        case PROP_ID(PR_STORE_ENTRYID):
            return BinaryProp(PR_STORE_ENTRYID, context_.store_entry_id);
        case PROP_ID(PR_STORE_RECORD_KEY):
            return BinaryProp(PR_STORE_RECORD_KEY, ToBinary(context_.file->uid()));
        case PROP_ID(PR_OBJECT_TYPE):
            return LongProp(PR_OBJECT_TYPE, MAPI_FOLDER);
        case PROP_ID(PR_SUBFOLDERS):
            return BoolProp(PR_SUBFOLDERS, HasSubfolders(db_, row_.id));
        case PROP_ID(PR_CONTENT_COUNT):
            return LongProp(PR_CONTENT_COUNT,
                            static_cast<std::int32_t>(CountMessages(db_, row_.id, false)));
        case PROP_ID(PR_ASSOC_CONTENT_COUNT):
            return LongProp(PR_ASSOC_CONTENT_COUNT,
                            static_cast<std::int32_t>(CountMessages(db_, row_.id, true)));
        case PROP_ID(PR_DEPTH):
            if (depth_) return LongProp(PR_DEPTH, *depth_);
            return std::nullopt;
        default: {
            const PropValue* value = row_.props.Find(tag);
            return value ? std::optional<PropValue>(*value) : std::nullopt;
        }
    }
}

PropTagArray FolderView::AllTags() const {
    PropTagArray tags;
    for (const auto& [id, value] : row_.props)
        tags.push_back(value.tag);
    for (PropTag tag : kComputed)
        tags.push_back(tag);
    if (depth_) tags.push_back(PR_DEPTH);
    return tags;
}

}  // namespace mapi::pst
