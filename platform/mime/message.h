#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mime/email_address.h"
#include "platform/mime/header_list.h"
#include "platform/mime/local_date_time.h"
#include "platform/mime/message_part.h"

namespace mime {

// The five steps of a message's priority.
enum class MessagePriority { Highest, High, Normal, Low, Lowest };

using TIdMessageParts = std::vector<std::unique_ptr<TIdMessagePart>>;

// The MIME message object: what the converters fill before writing and read after parsing.
// All text is 8-bit text in the store's code page (Windows-1252). The message owns its parts, and
// through them the temporary files of its attachment parts.
class TIdMessage {
public:
    TIdMessage() = default;
    TIdMessage(const TIdMessage&) = delete;
    TIdMessage& operator=(const TIdMessage&) = delete;
    TIdMessage(TIdMessage&&) = default;
    TIdMessage& operator=(TIdMessage&&) = default;

    std::string Subject;
    // A parsed message's subject and body in UTF-8, whole whatever their character set; the
    // 8-bit fields lose what Windows-1252 cannot hold. Empty in a message built for writing.
    std::string SubjectUtf8;
    std::vector<std::string> BodyUtf8;
    // The date written into "Date" (local time). A parsed message carries its "Date" header here
    // converted to local time, or the zero date when the header is missing or unreadable.
    LocalDateTime Date;
    // When true the writer dates the message with the current time instead of Date.
    bool UseNowForDate = true;
    EmailAddress From;
    MessagePriority Priority = MessagePriority::Normal;
    EmailAddressList Recipients;  // "To"
    EmailAddressList CCList;
    EmailAddressList BccList;  // never written
    EmailAddressList ReplyTo;  // never written
    // The body of a single-part message, one entry per line.
    std::vector<std::string> Body;
    // Further headers to write after the fixed ones.
    HeaderList ExtraHeaders;
    // The header of a parsed message: its fields and its lines as received.
    HeaderList Headers;
    // The full "Content-Type" value of a parsed message; empty when it had none.
    std::string ContentType;
    TIdMessageParts MessageParts;

    // Appends a new part and returns it.
    TIdText& AddText();
    TIdAttachment& AddAttachment();

    // Back to a fresh message: every field as after construction (priority normal, zero date),
    // every part deleted together with the file it owns.
    void Clear();
};

}  // namespace mime
