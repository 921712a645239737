#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fernlink/store/uUtilsDateTime.h"
#include "platform/mapi/prop_value.h"
#include "platform/mime/message.h"

// What a parsed message's header and bodies give an item before any TNEF data is applied.
namespace fernlink {

// The message class of items that carry no class of their own.
inline constexpr const char* kDefaultMessageClass = "IPM.Note";

// Lines as one text, each followed by CR LF.
std::string LinesToText(const std::vector<std::string>& lines);

// Whether a content type value begins with `type` (letters in any case); `allowEmpty` also
// accepts an empty value.
bool IsContentType(std::string_view value, std::string_view type, bool allowEmpty = false);

// The plain-text body: the message's own body when it is not empty and the message is text/plain
// or untyped; the first part's text instead when that part is an untyped or text/plain text part.
std::string PlainBodyText(const mime::TIdMessage& msg);
// The same body as the reader decoded it in UTF-8 (empty for a message built for writing).
std::string PlainBodyTextUtf8(const mime::TIdMessage& msg);

// The HTML body: the body of a single text/html message, or the first text/html text part before
// the first part that is not a text part; nothing when there is none.
std::optional<std::string> HtmlBodyText(const mime::TIdMessage& msg);

// The delivery time (UTC): the date after the last ";" of the first "Received" header, else the
// "Date" header; 0 when neither gives a date.
TDateTime DeliveryTime(const mime::TIdMessage& msg);

// PR_TRANSPORT_MESSAGE_HEADERS, PR_INTERNET_MESSAGE_ID, the sender properties (when the message
// has a sender address) and PR_MESSAGE_DELIVERY_TIME (when not zero). `senderNameAlone` writes
// PR_SENDER_NAME as the name even when it is empty (the form attachments of attached messages
// use); otherwise an empty name falls back to the address.
mapi::PropValues EnvelopeProps(const mime::TIdMessage& msg, bool senderNameAlone);

// Every header-derived property an item gets, to be written in one call: subject, body,
// importance, submit time (the zero date when "Date" is missing or unreadable), class
// ("X-Vesk-Message-Class" or IPM.Note) and the envelope properties.
mapi::PropValues HeaderDerivedProps(const mime::TIdMessage& msg);

}  // namespace fernlink
