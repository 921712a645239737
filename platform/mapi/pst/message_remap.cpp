#include "platform/mapi/pst/message_remap.h"

namespace mapi::pst {
namespace {

PropertyBag RemapBag(const PropertyBag& bag, const std::map<ULONG, ULONG>& ids) {
    PropertyBag out;
    for (const auto& [id, value] : bag) {
        if (id < kFirstNamedPropId) {
            out.Set(value);
            continue;
        }
        auto it = ids.find(id);
        if (it == ids.end()) continue;
        PropValue moved = value;
        moved.tag = PROP_TAG(PROP_TYPE(value.tag), it->second);
        out.Set(std::move(moved));
    }
    return out;
}

void CollectBag(const PropertyBag& bag, std::map<ULONG, ULONG>& ids) {
    for (const auto& [id, value] : bag) {
        if (id >= kFirstNamedPropId) ids.emplace(id, 0);
    }
}

}  // namespace

MessageData RemapNamedProps(const MessageData& message, const std::map<ULONG, ULONG>& ids) {
    MessageData out = message;
    out.props = RemapBag(message.props, ids);
    for (auto& recipient : out.recipients)
        recipient.props = RemapBag(recipient.props, ids);
    for (auto& attachment : out.attachments) {
        attachment.props = RemapBag(attachment.props, ids);
        if (attachment.embedded) {
            attachment.embedded =
                std::make_shared<const MessageData>(RemapNamedProps(*attachment.embedded, ids));
        }
    }
    return out;
}

void CollectNamedIds(const MessageData& message, std::map<ULONG, ULONG>& ids) {
    CollectBag(message.props, ids);
    for (const auto& recipient : message.recipients)
        CollectBag(recipient.props, ids);
    for (const auto& attachment : message.attachments) {
        CollectBag(attachment.props, ids);
        if (attachment.embedded) CollectNamedIds(*attachment.embedded, ids);
    }
}

}  // namespace mapi::pst
