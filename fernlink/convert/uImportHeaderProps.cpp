#include "fernlink/convert/uImportHeaderProps.h"

#include "fernlink/convert/uImportDates.h"
#include "fernlink/convert/uImportOneOff.h"
#include "fernlink/store/uUtilsText.h"
#include "platform/mapi/tags.h"
#include "platform/mime/text_util.h"

namespace fernlink {
namespace {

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
        text += line;
        text += "\r\n";
    }
    return text;
}

bool IsContentType(std::string_view value, std::string_view type, bool allowEmpty) {
    if (value.empty()) return allowEmpty;
    return mime::StartsWithIgnoreCase(value, type);
}

std::string PlainBodyText(const mime::TIdMessage& msg) {
    std::string text;
    if (!msg.Body.empty() && IsContentType(msg.ContentType, "text/plain", true))
        text = LinesToText(msg.Body);
    if (!msg.MessageParts.empty()) {
        const mime::TIdText* first = msg.MessageParts.front()->AsText();
        if (first && IsContentType(first->ContentType, "text/plain", true))
            text = LinesToText(first->Lines);
    }
    return text;
}

std::optional<std::string> HtmlBodyText(const mime::TIdMessage& msg) {
    if (msg.MessageParts.empty()) {
        if (IsContentType(msg.ContentType, "text/html")) return LinesToText(msg.Body);
        return std::nullopt;
    }
    for (const auto& part : msg.MessageParts) {
        const mime::TIdText* text = part->AsText();
        if (!text) break;
        if (IsContentType(text->ContentType, "text/html")) return LinesToText(text->Lines);
    }
    return std::nullopt;
}

TDateTime DeliveryTime(const mime::TIdMessage& msg) {
    if (msg.Headers.Contains("Received")) {
        const std::string received = msg.Headers.Value("Received");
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
        const std::string shownName = from.Name.empty() ? from.Address : from.Name;
        props.push_back(
            mapi::String8Prop(mapi::PR_SENDER_NAME, senderNameAlone ? from.Name : shownName));
        props.push_back(mapi::String8Prop(mapi::PR_SENDER_EMAIL_ADDRESS, from.Address));
        props.push_back(mapi::String8Prop(mapi::PR_SENDER_ADDRTYPE, "SMTP"));
        props.push_back(
            mapi::BinaryProp(mapi::PR_SENDER_ENTRYID, OneOffEntryId(from.Name, from.Address)));
        props.push_back(mapi::String8Prop(mapi::PR_SENT_REPRESENTING_NAME, shownName));
    }
    const TDateTime delivery = DeliveryTime(msg);
    if (delivery.Value != 0)
        props.push_back(
            mapi::TimeProp(mapi::PR_MESSAGE_DELIVERY_TIME, UtcDateTimeToFileTime(delivery)));
    return props;
}

mapi::PropValues HeaderDerivedProps(const mime::TIdMessage& msg) {
    std::string messageClass = msg.Headers.Value("X-Vesk-Message-Class");
    if (messageClass.empty()) messageClass = kDefaultMessageClass;
    mapi::PropValues props{
        mapi::String8Prop(mapi::PR_SUBJECT, msg.Subject),
        mapi::String8Prop(mapi::PR_BODY, PlainBodyText(msg)),
        mapi::LongProp(mapi::PR_IMPORTANCE, ImportanceOf(msg.Priority)),
        mapi::TimeProp(mapi::PR_CLIENT_SUBMIT_TIME,
                       UtcDateTimeToFileTime(ParseRFC822Date(msg.Headers.Value("Date")))),
        mapi::String8Prop(mapi::PR_MESSAGE_CLASS, messageClass),
    };
    for (mapi::PropValue& value : EnvelopeProps(msg, false))
        props.push_back(std::move(value));
    return props;
}

}  // namespace fernlink
