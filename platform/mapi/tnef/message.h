#pragma once

#include <optional>
#include <vector>

#include "platform/mapi/tnef/property.h"

namespace mapi::tnef {

struct Attachment;

// A message as a TNEF stream carries it: its properties, the rows of its recipient table (when
// the stream has one) and its attachments.
struct Message {
    std::vector<Property> props;
    std::vector<std::vector<Property>> recipients;
    std::vector<Attachment> attachments;

    bool operator==(const Message&) const;
};

// An attachment: its properties (data of an attachment by value in PR_ATTACH_DATA_BIN) and,
// for an attachment that holds a message, that message.
struct Attachment {
    std::vector<Property> props;
    std::optional<Message> embedded;

    bool operator==(const Attachment&) const = default;
};

inline bool Message::operator==(const Message& other) const {
    return props == other.props && recipients == other.recipients &&
           attachments == other.attachments;
}

}  // namespace mapi::tnef
