/*
 * Derives MAPI properties from a parsed MIME message's header and bodies. Small helpers join body
 * lines, test content types and pick the plain and HTML bodies, and DeliveryTime reads a date from
 * the header. EnvelopeProps builds the header-text, sender and delivery properties.
 * HeaderDerivedProps puts subject, body, importance, submit time and class in front of them, so a
 * caller can write everything in one SetProps call.
 */
#include "fernlink/convert/uImportHeaderProps.h"

#include "fernlink/convert/uImportDates.h"
#include "fernlink/convert/uImportOneOff.h"
#include "fernlink/convert/uImportTextProp.h"
#include "fernlink/store/uUtilsText.h"
#include "platform/mapi/tags.h"
#include "platform/mime/text_util.h"

namespace fernlink {
namespace {

// Folds the five MIME priorities onto the three PR_IMPORTANCE values 2, 1 and 0; the last return
// covers a value outside the enum.
std::int32_t ImportanceOf(mime::MessagePriority priority) {
    switch (priority) {
        case mime::MessagePriority::Highest:
        case mime::MessagePriority::High:
            return 2;
        case mime::MessagePriority::Normal:
            return 1;
        case mime::MessagePriority::Low:
        case mime::MessagePriority::Lowest:
            return 0;
    }
    return 1;
}

}  // namespace

std::string LinesToText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        // Every line, including the last, gets CR LF: {"a","b"} gives a CR LF b CR LF, and no
        // lines give an empty text.
        text += line;
        text += "\r\n";
    }
    return text;
}

bool IsContentType(std::string_view value, std::string_view type, bool allowEmpty) {
    // Whether an absent Content-Type counts is the caller's choice. The match is a prefix, so
    // "text/plain; charset=x" matches "text/plain".
    if (value.empty()) return allowEmpty;
    return mime::StartsWithIgnoreCase(value, type);
}

namespace {

// The lines of the plain-text body, 8-bit or UTF-8; null when there is none.
const std::vector<std::string>* PlainBodyLines(const mime::TIdMessage& msg, bool utf8) {
    const std::vector<std::string>* lines = nullptr;
    if (!msg.Body.empty() && IsContentType(msg.ContentType, "text/plain", true))
        lines = utf8 ? &msg.BodyUtf8 : &msg.Body;
    // The first part is checked after the message's own body and overrides it, so a multipart
    // message whose first part is plain text gets that part's lines.
    if (!msg.MessageParts.empty()) {
        const mime::TIdText* first = msg.MessageParts.front()->AsText();
        if (first && IsContentType(first->ContentType, "text/plain", true))
            lines = utf8 ? &first->LinesUtf8 : &first->Lines;
    }
    return lines;
}

}  // namespace

std::string PlainBodyText(const mime::TIdMessage& msg) {
    const std::vector<std::string>* lines = PlainBodyLines(msg, false);
    return lines ? LinesToText(*lines) : std::string();
}

std::string PlainBodyTextUtf8(const mime::TIdMessage& msg) {
    const std::vector<std::string>* lines = PlainBodyLines(msg, true);
    return lines ? LinesToText(*lines) : std::string();
}

std::optional<std::string> HtmlBodyText(const mime::TIdMessage& msg) {
    // Without parts, the message itself must be typed text/html; unlike for the plain body, an
    // untyped message does not count.
    if (msg.MessageParts.empty()) {
        if (IsContentType(msg.ContentType, "text/html")) return LinesToText(msg.Body);
        return std::nullopt;
    }
    for (const auto& part : msg.MessageParts) {
        const mime::TIdText* text = part->AsText();
        // The scan stops at the first part that is not a text part, so an HTML part after an
        // attachment is not found.
        if (!text) break;
        if (IsContentType(text->ContentType, "text/html")) return LinesToText(text->Lines);
    }
    return std::nullopt;
}

TDateTime DeliveryTime(const mime::TIdMessage& msg) {
    if (msg.Headers.Contains("Received")) {
        const std::string received = msg.Headers.Value("Received");
        // Only a position above zero is used, and the text from that position on is parsed. A
        // Received date that does not parse is returned as it is, without trying Date.
        if (const std::size_t pos = LastPos(";", received); pos > 0)
            return ParseRFC822Date(std::string_view(received).substr(pos));
    }
    return ParseRFC822Date(msg.Headers.Value("Date"));
}

mapi::PropValues EnvelopeProps(const mime::TIdMessage& msg, bool senderNameAlone) {
    mapi::PropValues props{
        mapi::String8Prop(mapi::PR_TRANSPORT_MESSAGE_HEADERS, msg.Headers.RawText()),
        mapi::String8Prop(mapi::PR_INTERNET_MESSAGE_ID, msg.Headers.Value("Message-ID")),
    };
    const mime::EmailAddress& from = msg.From;
    if (!from.Address.empty()) {
        // The shown name falls back to the address, and then no UTF-8 form is passed, since
        // NameUtf8 belongs to the empty name.
        const std::string shownName = from.Name.empty() ? from.Address : from.Name;
        const std::string_view shownUtf8 =
            from.Name.empty() ? std::string_view() : std::string_view(from.NameUtf8);
        props.push_back(senderNameAlone ? TextProp(mapi::PR_SENDER_NAME, from.Name, from.NameUtf8)
                                        : TextProp(mapi::PR_SENDER_NAME, shownName, shownUtf8));
        props.push_back(mapi::String8Prop(mapi::PR_SENDER_EMAIL_ADDRESS, from.Address));
        props.push_back(mapi::String8Prop(mapi::PR_SENDER_ADDRTYPE, "SMTP"));
        // The one-off entry ID is built from the raw name, even when the shown name is the
        // address.
        props.push_back(
            mapi::BinaryProp(mapi::PR_SENDER_ENTRYID, OneOffEntryId(from.Name, from.Address)));
        props.push_back(TextProp(mapi::PR_SENT_REPRESENTING_NAME, shownName, shownUtf8));
    }
    const TDateTime delivery = DeliveryTime(msg);
    // A zero delivery time means no date was found, so the property is left out rather than
    // written as that zero date.
    if (delivery.Value != 0)
        props.push_back(
            mapi::TimeProp(mapi::PR_MESSAGE_DELIVERY_TIME, UtcDateTimeToFileTime(delivery)));
    return props;
}

mapi::PropValues HeaderDerivedProps(const mime::TIdMessage& msg) {
    std::string messageClass = msg.Headers.Value("X-Vesk-Message-Class");
    if (messageClass.empty()) messageClass = kDefaultMessageClass;
    mapi::PropValues props{
        TextProp(mapi::PR_SUBJECT, msg.Subject, msg.SubjectUtf8),
        TextProp(mapi::PR_BODY, PlainBodyText(msg), PlainBodyTextUtf8(msg)),
        mapi::LongProp(mapi::PR_IMPORTANCE, ImportanceOf(msg.Priority)),
        mapi::TimeProp(mapi::PR_CLIENT_SUBMIT_TIME,
                       UtcDateTimeToFileTime(ParseRFC822Date(msg.Headers.Value("Date")))),
        mapi::String8Prop(mapi::PR_MESSAGE_CLASS, messageClass),
    };
    // The envelope properties follow the ones above, with an empty sender name falling back to the
    // address.
    for (mapi::PropValue& value : EnvelopeProps(msg, false))
        props.push_back(std::move(value));
    return props;
}

}  // namespace fernlink
