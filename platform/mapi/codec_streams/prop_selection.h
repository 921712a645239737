#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include "platform/mapi/prop_tag.h"

namespace mapi::codec_streams {

// Which properties AddProps and ExtractProps take: every one except the listed identifiers
// (TNEF_PROP_EXCLUDE) or only the listed ones (TNEF_PROP_INCLUDE). Attachments and recipients
// count as the properties PR_MESSAGE_ATTACHMENTS and PR_MESSAGE_RECIPIENTS.
class PropSelection {
public:
    // Every property, attachment and recipient.
    static PropSelection All() { return PropSelection(false, {}); }
    // From TNEF_PROP_EXCLUDE or TNEF_PROP_INCLUDE (exactly one of them) and a list that may be
    // null; nullopt for other flags.
    static std::optional<PropSelection> FromFlags(ULONG flags, const PropTagArray* tags);

    bool Takes(ULONG prop_id) const { return include_ == (ids_.count(prop_id) != 0); }
    bool TakesAttachments() const;
    bool TakesRecipients() const;

private:
    PropSelection(bool include, std::set<ULONG> ids) : include_(include), ids_(std::move(ids)) {}

    bool include_;
    std::set<ULONG> ids_;
};

}  // namespace mapi::codec_streams
