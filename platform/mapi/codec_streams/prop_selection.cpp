#include "platform/mapi/codec_streams/prop_selection.h"

#include "platform/mapi/codec_streams/itnef.h"

namespace mapi::codec_streams {

std::optional<PropSelection> PropSelection::FromFlags(ULONG flags, const PropTagArray* tags) {
    if (flags != TNEF_PROP_EXCLUDE && flags != TNEF_PROP_INCLUDE) return std::nullopt;
    std::set<ULONG> ids;
    if (tags) {
        for (PropTag tag : *tags)
            ids.insert(PROP_ID(tag));
    }
    return PropSelection(flags == TNEF_PROP_INCLUDE, std::move(ids));
}

bool PropSelection::TakesAttachments() const {
    return Takes(PROP_ID(PR_MESSAGE_ATTACHMENTS));
}

bool PropSelection::TakesRecipients() const {
    return Takes(PROP_ID(PR_MESSAGE_RECIPIENTS));
}

}  // namespace mapi::codec_streams
