#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/mapi/property_bag.h"

namespace mapi::pst {

struct MessageData;

struct RecipientData {
    std::uint32_t rowid = 0;
    PropertyBag props;
    friend bool operator==(const RecipientData&, const RecipientData&) = default;
};

// An attachment: its properties (PR_ATTACH_DATA_BIN among them for data by value) and, for an
// embedded message, that message.
struct AttachmentData {
    std::uint32_t num = 0;
    PropertyBag props;
    std::shared_ptr<const MessageData> embedded;  // never changed in place: replaced on save

    friend bool operator==(const AttachmentData& a, const AttachmentData& b);
};

// Everything a message holds. Copies share embedded messages, which are immutable values.
struct MessageData {
    PropertyBag props;
    std::vector<RecipientData> recipients;
    std::uint32_t next_rowid = 1;
    std::vector<AttachmentData> attachments;
    std::uint32_t next_attach_num = 0;

    friend bool operator==(const MessageData&, const MessageData&) = default;
};

inline bool operator==(const AttachmentData& a, const AttachmentData& b) {
    if (a.num != b.num || !(a.props == b.props)) return false;
    if (!a.embedded || !b.embedded) return a.embedded == b.embedded;
    return *a.embedded == *b.embedded;
}

}  // namespace mapi::pst
