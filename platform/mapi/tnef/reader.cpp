#include "platform/mapi/tnef/reader.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/mapi/tnef/attribute.h"
#include "platform/mapi/tnef/byte_cursor.h"
#include "platform/mapi/tnef/code_page.h"
#include "platform/mapi/tnef/legacy_date.h"
#include "platform/mapi/tnef/prop_list.h"
#include "platform/mapi/tnef/tags.h"

namespace mapi::tnef {
namespace {

std::string String8(std::span<const std::uint8_t> data) {
    std::string s(data.begin(), data.end());
    while (!s.empty() && s.back() == '\0')
        s.pop_back();
    return s;
}

Bytes Copy(std::span<const std::uint8_t> data) {
    return Bytes(data.begin(), data.end());
}

// Properties derived from legacy attributes; they fill gaps only.
struct Legacy {
    std::vector<Property> props;

    void Set(std::uint32_t tag, Value value) {
        if (Property* p = FindProperty(props, PropId(tag))) {
            p->value = std::move(value);
        } else {
            props.push_back(MakeProperty(tag, std::move(value)));
        }
    }

    void Date(std::uint32_t tag, std::span<const std::uint8_t> data) {
        if (auto ft = LegacyDateToFileTime(data)) Set(tag, *ft);
    }

    void MergeInto(std::vector<Property>& target) const {
        for (const Property& p : props) {
            if (!FindProperty(target, p.id)) target.push_back(p);
        }
    }
};

// attMessageStatus flags and the PR_MESSAGE_FLAGS bits they stand for.
std::int32_t MessageFlagsFromStatus(std::uint8_t status) {
    std::int32_t flags = 0;
    if (status & 0x20) flags |= 0x01;     // read
    if (!(status & 0x01)) flags |= 0x02;  // not modified
    if (status & 0x04) flags |= 0x04;     // submitted
    if (status & 0x02) flags |= 0x08;     // local: not sent
    if (status & 0x80) flags |= 0x10;     // has attachments
    return flags;
}

// The sender triple: id, size, name length, address length, name, "TYPE:address".
void SenderFromTriple(std::span<const std::uint8_t> data, Legacy& legacy) {
    ByteReader in(data);
    std::uint16_t id, size, name_length, address_length;
    std::span<const std::uint8_t> name, address;
    if (!in.U16(id) || !in.U16(size) || !in.U16(name_length) || !in.U16(address_length) ||
        !in.Span(name_length, name) || !in.Span(address_length, address)) {
        return;
    }
    legacy.Set(PR_SENDER_NAME, String8(name));
    const std::string full = String8(address);
    const auto colon = full.find(':');
    if (colon != std::string::npos) {
        legacy.Set(PR_SENDER_ADDRTYPE, full.substr(0, colon));
        legacy.Set(PR_SENDER_EMAIL_ADDRESS, full.substr(colon + 1));
    } else if (!full.empty()) {
        legacy.Set(PR_SENDER_EMAIL_ADDRESS, full);
    }
}

class StreamDecoder {
public:
    StreamDecoder(const DecodeOptions& options, int depth,
                  std::optional<std::uint32_t> parent_code_page)
        : options_(options), depth_(depth), parent_code_page_(parent_code_page) {}

    Result<Decoded> Run(std::span<const std::uint8_t> stream) {
        if (depth_ > options_.max_depth) {
            return Error{Errc::kTooDeep, "embedded messages nested deeper than " +
                                             std::to_string(options_.max_depth)};
        }
        auto parsed = ParseAttributes(
            stream, {.verify_checksums = options_.verify_checksums, .tolerant = options_.tolerant});
        if (!parsed) return parsed.error();
        out_.key = parsed->key;
        out_.warnings = std::move(parsed->warnings);
        // The code page comes first in streams of every writer seen, but nothing requires it:
        // it is looked for before any text is read.
        for (const RawAttribute& a : parsed->attributes) {
            if (a.level == kLevelMessage && a.id == attOemCodepage) {
                ByteReader in(a.data);
                std::uint32_t v;
                if (in.U32(v)) out_.oem_codepage = v;
            }
        }
        bool cut = parsed->ended_early;
        for (const RawAttribute& a : parsed->attributes) {
            const Status s =
                a.level == kLevelMessage ? OnMessageAttribute(a) : OnAttachmentAttribute(a);
            if (!s) {
                if (!options_.tolerant || fatal_) return s.error();
                out_.warnings.push_back(s.error().message + "; the stream is read up to there");
                cut = true;
                break;
            }
        }
        FinishAttachment(cut);
        if (fatal_) return *fatal_;
        message_legacy_.MergeInto(out_.message.props);
        ConvertText();
        return std::move(out_);
    }

private:
    static Error At(const RawAttribute& a, const Error& inner) {
        return Error{inner.code,
                     "attribute at offset " + std::to_string(a.offset) + ": " + inner.message};
    }

    Result<std::vector<Property>> DecodeWholeList(const RawAttribute& a) {
        std::size_t used = 0;
        auto props = DecodePropList(a.data, &used);
        if (!props) return At(a, props.error());
        if (used != a.data.size()) {
            out_.warnings.push_back(std::to_string(a.data.size() - used) +
                                    " bytes after the property list at offset " +
                                    std::to_string(a.offset) + " ignored");
        }
        return props;
    }

    Status OnMessageAttribute(const RawAttribute& a) {
        Message& m = out_.message;
        switch (a.id) {
            case attTnefVersion: {
                ByteReader in(a.data);
                std::uint32_t v;
                if (in.U32(v)) out_.tnef_version = v;
                break;
            }
            case attOemCodepage:
                break;  // read before the other attributes
            case attMAPIProps: {
                auto props = DecodeWholeList(a);
                if (!props) return props.error();
                for (Property& p : *props)
                    m.props.push_back(std::move(p));
                break;
            }
            case attRecipTable: {
                auto s = DecodeRecipients(a);
                if (!s) return s;
                break;
            }
            case attMessageClass:
                message_legacy_.Set(PR_MESSAGE_CLASS, MapLegacyMessageClass(String8(a.data)));
                break;
            case attOriginalMessageClass:
                message_legacy_.Set(PR_ORIG_MESSAGE_CLASS, MapLegacyMessageClass(String8(a.data)));
                break;
            case attSubject:
                message_legacy_.Set(PR_SUBJECT, String8(a.data));
                break;
            case attBody:
                message_legacy_.Set(PR_BODY, String8(a.data));
                break;
            case attDateSent:
                message_legacy_.Date(PR_CLIENT_SUBMIT_TIME, a.data);
                break;
            case attDateRecd:
                message_legacy_.Date(PR_MESSAGE_DELIVERY_TIME, a.data);
                break;
            case attDateModified:
                message_legacy_.Date(PR_LAST_MODIFICATION_TIME, a.data);
                break;
            case attDateStart:
                message_legacy_.Date(PR_START_DATE, a.data);
                break;
            case attDateEnd:
                message_legacy_.Date(PR_END_DATE, a.data);
                break;
            case attPriority: {
                ByteReader in(a.data);
                std::uint16_t priority;
                // High 1, normal 2, low 3 against importance high 2, normal 1, low 0.
                if (in.U16(priority) && priority >= 1 && priority <= 3) {
                    message_legacy_.Set(PR_IMPORTANCE, std::int32_t{3 - priority});
                }
                break;
            }
            case attMessageStatus:
                if (!a.data.empty()) {
                    message_legacy_.Set(PR_MESSAGE_FLAGS, MessageFlagsFromStatus(a.data[0]));
                }
                break;
            case attFrom:
                SenderFromTriple(a.data, message_legacy_);
                break;
            default:
                break;  // kept in the attribute layer only
        }
        return {};
    }

    Status DecodeRecipients(const RawAttribute& a) {
        ByteReader in(a.data);
        std::uint32_t rows = 0;
        if (!in.U32(rows) || rows > in.remaining() / 4) {
            return At(a, Error{Errc::kBadProperty, "recipient table has a bad row count"});
        }
        std::size_t at = 4;
        for (std::uint32_t i = 0; i < rows; ++i) {
            std::size_t used = 0;
            auto row = DecodePropList(a.data.subspan(at), &used);
            if (!row) return At(a, row.error());
            out_.message.recipients.push_back(std::move(*row));
            at += used;
        }
        return {};
    }

    Attachment& Current(const RawAttribute& a) {
        if (!attachment_) {
            out_.warnings.push_back("attachment attribute at offset " + std::to_string(a.offset) +
                                    " before any attAttachRenddata");
            StartAttachment();
        }
        return *attachment_;
    }

    void StartAttachment() {
        FinishAttachment();
        attachment_ = Attachment{};
        attachment_legacy_ = Legacy{};
        attachment_is_ole_ = false;
    }

    Status OnAttachmentAttribute(const RawAttribute& a) {
        if (a.id == attAttachRenddata) {
            StartAttachment();
            ByteReader in(a.data);
            std::uint16_t type;
            std::uint32_t position;
            if (in.U16(type) && in.U32(position)) {
                attachment_is_ole_ = type == 2;
                if (position != 0xFFFFFFFF) {
                    attachment_legacy_.Set(PR_RENDERING_POSITION,
                                           static_cast<std::int32_t>(position));
                }
            }
            return {};
        }
        Attachment& att = Current(a);
        switch (a.id) {
            case attAttachment: {
                auto props = DecodeWholeList(a);
                if (!props) return props.error();
                for (Property& p : *props)
                    att.props.push_back(std::move(p));
                break;
            }
            case attAttachData:
                attachment_legacy_.Set(PR_ATTACH_DATA_BIN, Copy(a.data));
                break;
            case attAttachTitle:
                attachment_legacy_.Set(PR_ATTACH_FILENAME, String8(a.data));
                break;
            case attAttachMetaFile:
                attachment_legacy_.Set(PR_ATTACH_RENDERING, Copy(a.data));
                break;
            case attAttachCreateDate:
                attachment_legacy_.Date(PR_CREATION_TIME, a.data);
                break;
            case attAttachModifyDate:
                attachment_legacy_.Date(PR_LAST_MODIFICATION_TIME, a.data);
                break;
            default:
                break;
        }
        return {};
    }

    // `cut`: the stream ended early, so the attachment may lack its data; one that has none is
    // left out rather than passed on as an empty file.
    void FinishAttachment(bool cut = false) {
        if (!attachment_) return;
        Attachment att = std::move(*attachment_);
        attachment_.reset();
        if (cut && !FindProperty(attachment_legacy_.props, PropId(PR_ATTACH_DATA_BIN)) &&
            !FindProperty(att.props, PropId(PR_ATTACH_DATA_BIN))) {
            out_.warnings.push_back("attachment " +
                                    std::to_string(out_.message.attachments.size() + 1) +
                                    " cut off before its data; left out");
            return;
        }
        if (attachment_is_ole_) {
            attachment_legacy_.Set(PR_ATTACH_METHOD, ATTACH_OLE);
        } else if (FindProperty(attachment_legacy_.props, PropId(PR_ATTACH_DATA_BIN))) {
            attachment_legacy_.Set(PR_ATTACH_METHOD, ATTACH_BY_VALUE);
        }
        attachment_legacy_.MergeInto(att.props);
        ExtractEmbedded(att);
        out_.message.attachments.push_back(std::move(att));
    }

    // A message stored in PR_ATTACH_DATA_OBJ is itself a TNEF stream.
    void ExtractEmbedded(Attachment& att) {
        auto it = std::find_if(att.props.begin(), att.props.end(), [](const Property& p) {
            const auto* object = std::get_if<ObjectValue>(&p.value);
            return p.tag() == PR_ATTACH_DATA_OBJ && object && object->iid == IID_IMessage;
        });
        if (it == att.props.end()) return;
        const auto& data = std::get<ObjectValue>(it->value).data;
        auto nested = StreamDecoder(options_, depth_ + 1, CodePage()).Run(data);
        if (!nested) {
            // Too deep a nesting fails the whole stream: that limit bounds the recursion.
            if (nested.error().code == Errc::kTooDeep) fatal_ = nested.error();
            out_.warnings.push_back("embedded message of attachment " +
                                    std::to_string(out_.message.attachments.size() + 1) +
                                    " kept as raw data: " + nested.error().message);
            return;
        }
        for (const std::string& w : nested->warnings)
            out_.warnings.push_back("embedded message: " + w);
        att.embedded = std::move(nested->message);
        att.props.erase(it);
    }

    std::optional<std::uint32_t> CodePage() const {
        if (out_.oem_codepage) return out_.oem_codepage;
        if (const Property* cpid = FindProperty(out_.message.props, PropId(PR_INTERNET_CPID))) {
            if (const auto* v = std::get_if<std::int32_t>(&cpid->value))
                return static_cast<std::uint32_t>(*v);
        }
        return parent_code_page_;
    }

    void ConvertText() {
        const auto code_page = CodePage();
        if (!code_page || ConvertString8(out_.message, *code_page)) return;
        out_.warnings.push_back("8-bit text of code page " + std::to_string(*code_page) +
                                " kept unconverted");
    }

    const DecodeOptions& options_;
    int depth_;
    std::optional<std::uint32_t> parent_code_page_;
    Decoded out_;
    Legacy message_legacy_;
    std::optional<Attachment> attachment_;
    Legacy attachment_legacy_;
    bool attachment_is_ole_ = false;
    std::optional<Error> fatal_;
};

}  // namespace

std::string MapLegacyMessageClass(const std::string& legacy) {
    static const std::array<std::pair<const char*, const char*>, 8> kMap = {{
        {"IPM.Microsoft Mail.Note", "IPM.Note"},
        {"IPM.Microsoft Mail.Read Receipt", "Report.IPM.Note.IPNRN"},
        {"IPM.Microsoft Mail.Non-Delivery", "Report.IPM.Note.NDR"},
        {"IPM.Microsoft Schedule.MtgReq", "IPM.Schedule.Meeting.Request"},
        {"IPM.Microsoft Schedule.MtgRespP", "IPM.Schedule.Meeting.Resp.Pos"},
        {"IPM.Microsoft Schedule.MtgRespN", "IPM.Schedule.Meeting.Resp.Neg"},
        {"IPM.Microsoft Schedule.MtgRespA", "IPM.Schedule.Meeting.Resp.Tent"},
        {"IPM.Microsoft Schedule.MtgCncl", "IPM.Schedule.Meeting.Canceled"},
    }};
    for (const auto& [from, to] : kMap) {
        if (legacy == from) return to;
    }
    return legacy;
}

Result<Decoded> Decode(std::span<const std::uint8_t> stream, const DecodeOptions& options) {
    return StreamDecoder(options, 0, std::nullopt).Run(stream);
}

}  // namespace mapi::tnef
