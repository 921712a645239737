/*
 * Recovers the pairing between Outlook items and server messages without the sync log. An uploaded
 * message's winmail.dat attachment is decoded as TNEF to read the source item's store and entry
 * identifiers, modification time and privacy. A downloaded item carries a named string property
 * holding the UID validity, UID and server folder; StampDownload writes it and ReadDownloadStamp
 * parses it back.
 */
#include "fernlink/sync/uSyncIdentity.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <vector>

#include "fernlink/convert/uImportNamedProps.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/mapi/tnef/reader.h"
#include "platform/mime/text_util.h"

namespace fernlink {

using namespace mapi;

namespace {

// The property set of the synchronisation's own item properties.
constexpr com::GUID kSyncPropertySet{
    0x5A1C0E8B, 0x3F52, 0x4D7A, {0x9B, 0x61, 0x0C, 0x2E, 0x7F, 0x4A, 0x9D, 0x13}};
constexpr TNamedProp kDownloadStamp{kSyncPropertySet, 0x0001, PT_STRING8};

constexpr std::int32_t kSensitivityPrivate = 2;

// Reads the first attachment named winmail.dat, in any case, that has a stored file; an attachment
// without one is skipped. The result is empty when there is none or its file reads as nothing,
// which callers treat as no TNEF.
std::vector<std::uint8_t> TnefBytes(const mime::TIdMessage& msg) {
    for (const auto& part : msg.MessageParts) {
        if (const mime::TIdAttachment* attachment = part->AsAttachment()) {
            if (!mime::EqualsIgnoreCase(attachment->FileName, "winmail.dat")) continue;
            if (attachment->StoredPathName().empty()) continue;
            std::ifstream in(attachment->StoredPathName(), std::ios::binary);
            return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        }
    }
    return {};
}

// Empty or non-binary values count as absent, so an origin never has an empty identifier.
std::optional<std::string> BinaryOf(const std::vector<tnef::Property>& props, PropTag tag) {
    const tnef::Property* p = tnef::FindProperty(props, static_cast<std::uint16_t>(PROP_ID(tag)));
    if (!p) return std::nullopt;
    const auto* bytes = std::get_if<tnef::Bytes>(&p->value);
    if (!bytes || bytes->empty()) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// Accepts only a whole, non-empty decimal that fits 32 bits: "12x", "" and "4294967296" are all
// refused.
bool ParseNumber(std::string_view text, std::uint32_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::optional<TItemOrigin> MessageOrigin(const mime::TIdMessage& msg) {
    const auto bytes = TnefBytes(msg);
    if (bytes.empty()) return std::nullopt;
    const auto decoded = tnef::Decode(bytes);
    if (!decoded.ok()) return std::nullopt;
    const auto& props = decoded.value().message.props;
    TItemOrigin origin;
    auto store = BinaryOf(props, PR_STORE_ENTRYID);
    auto entry = BinaryOf(props, PR_ENTRYID);
    // Both identifiers are required; time and privacy are optional and keep their defaults when
    // missing or of another type.
    if (!store || !entry) return std::nullopt;
    origin.StoreID = std::move(*store);
    origin.EntryID = std::move(*entry);
    if (const auto* p = tnef::FindProperty(props, PROP_ID(PR_LAST_MODIFICATION_TIME))) {
        if (const auto* ticks = std::get_if<std::int64_t>(&p->value))
            origin.ModTime = FILETIME::FromTicks(static_cast<std::uint64_t>(*ticks));
    }
    if (const auto* p = tnef::FindProperty(props, PROP_ID(PR_SENSITIVITY))) {
        if (const auto* value = std::get_if<std::int32_t>(&p->value))
            origin.Private = *value == kSensitivityPrivate;
    }
    return origin;
}

bool HasUnreadableTnef(const mime::TIdMessage& msg) {
    const auto bytes = TnefBytes(msg);
    return !bytes.empty() && !tnef::Decode(bytes).ok();
}

bool StampDownload(IMessage* item, const TDownloadStamp& stamp) {
    const PropTag tag = NamedPropTag(item, kDownloadStamp);
    if (!tag) return false;
    // Stored as "UIDValidity UID Mailbox"; e.g. validity 5 and UID 17 in INBOX give "5 17 INBOX".
    const std::string text =
        std::to_string(stamp.UIDValidity) + " " + std::to_string(stamp.UID) + " " + stamp.Mailbox;
    return HrSetOneProp(item, String8Prop(tag, text)) == S_OK;
}

std::optional<TDownloadStamp> ReadDownloadStamp(IMAPIProp* item) {
    const PropTag tag = NamedPropTag(item, kDownloadStamp);
    PropValue value;
    if (!tag || HrGetOneProp(item, tag, value) != S_OK || !value.As<std::string>())
        return std::nullopt;
    const std::string_view text = *value.As<std::string>();
    const auto first = text.find(' ');
    const auto second = first == std::string_view::npos ? first : text.find(' ', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    TDownloadStamp stamp;
    if (!ParseNumber(text.substr(0, first), stamp.UIDValidity) ||
        !ParseNumber(text.substr(first + 1, second - first - 1), stamp.UID)) {
        return std::nullopt;
    }
    // Everything after the second space is the mailbox, so a folder name with spaces survives the
    // round trip; for "5 17 My Mail" it is "My Mail".
    stamp.Mailbox = std::string(text.substr(second + 1));
    return stamp;
}

}  // namespace fernlink
