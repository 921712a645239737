#include "platform/mapi/tnef/writer.h"

#include "platform/mapi/tnef/attribute.h"
#include "platform/mapi/tnef/byte_cursor.h"
#include "platform/mapi/tnef/legacy_date.h"
#include "platform/mapi/tnef/prop_list.h"
#include "platform/mapi/tnef/tags.h"

namespace mapi::tnef {
namespace {

Bytes Text(const std::string& s) {
    Bytes out(s.begin(), s.end());
    out.push_back(0);
    return out;
}

// Error values and nulls say that a property could not be read; they are not data, and
// independent readers cannot size them, so they are left out.
std::vector<Property> Storable(const std::vector<Property>& props) {
    std::vector<Property> out;
    out.reserve(props.size());
    for (const Property& p : props) {
        const auto type = static_cast<PropType>(p.type);
        if (type == PropType::kError || type == PropType::kNull || type == PropType::kUnspecified) {
            continue;
        }
        out.push_back(p);
    }
    return out;
}

template <typename T>
const T* ValueOf(const std::vector<Property>& props, std::uint32_t tag) {
    const Property* p = FindProperty(props, PropId(tag));
    if (!p || p->type != static_cast<std::uint16_t>(tag)) return nullptr;
    return std::get_if<T>(&p->value);
}

class StreamEncoder {
public:
    StreamEncoder(const EncodeOptions& options, int depth) : options_(options), depth_(depth) {}

    Result<Bytes> Run(const Message& m) {
        if (depth_ > options_.max_depth) {
            return Error{Errc::kTooDeep, "embedded messages nested deeper than " +
                                             std::to_string(options_.max_depth)};
        }
        ByteWriter w(out_);
        w.U32(kTnefSignature);
        w.U16(options_.key);
        Bytes version;
        ByteWriter(version).U32(0x00010000);
        AppendAttribute(out_, kLevelMessage, attTnefVersion, version);
        Bytes codepage;
        ByteWriter(codepage).U32(options_.oem_codepage);
        ByteWriter(codepage).U32(0);
        AppendAttribute(out_, kLevelMessage, attOemCodepage, codepage);

        WriteLegacyMessageAttributes(m.props);
        if (!m.recipients.empty()) {
            if (auto s = WriteRecipients(m.recipients); !s) return s.error();
        }
        auto props = EncodePropList(Storable(m.props));
        if (!props) return props.error();
        AppendAttribute(out_, kLevelMessage, attMAPIProps, *props);

        for (const Attachment& att : m.attachments) {
            if (auto s = WriteAttachment(att); !s) return s.error();
        }
        return std::move(out_);
    }

private:
    void Message(std::uint32_t id, const Bytes& data) {
        AppendAttribute(out_, kLevelMessage, id, data);
    }
    void Attach(std::uint32_t id, const Bytes& data) {
        AppendAttribute(out_, kLevelAttachment, id, data);
    }

    // Only attributes that decode to exactly the property they come from.
    void WriteLegacyMessageAttributes(const std::vector<Property>& props) {
        if (const auto* cls = ValueOf<std::string>(props, PR_MESSAGE_CLASS)) {
            Message(attMessageClass, Text(*cls));
        }
        if (const auto* subject = ValueOf<std::string>(props, PR_SUBJECT)) {
            Message(attSubject, Text(*subject));
        }
        if (const auto* t = ValueOf<std::int64_t>(props, PR_CLIENT_SUBMIT_TIME)) {
            Message(attDateSent, FileTimeToLegacyDate(*t));
        }
        if (const auto* t = ValueOf<std::int64_t>(props, PR_MESSAGE_DELIVERY_TIME)) {
            Message(attDateRecd, FileTimeToLegacyDate(*t));
        }
        if (const auto* t = ValueOf<std::int64_t>(props, PR_LAST_MODIFICATION_TIME)) {
            Message(attDateModified, FileTimeToLegacyDate(*t));
        }
        if (const auto* importance = ValueOf<std::int32_t>(props, PR_IMPORTANCE);
            importance && *importance >= 0 && *importance <= 2) {
            Bytes priority;
            ByteWriter(priority).U16(static_cast<std::uint16_t>(3 - *importance));
            Message(attPriority, priority);
        }
    }

    Status WriteRecipients(const std::vector<std::vector<Property>>& rows) {
        Bytes table;
        ByteWriter(table).U32(static_cast<std::uint32_t>(rows.size()));
        for (const auto& row : rows) {
            auto encoded = EncodePropList(Storable(row));
            if (!encoded) return encoded.error();
            table.insert(table.end(), encoded->begin(), encoded->end());
        }
        Message(attRecipTable, table);
        return {};
    }

    Status WriteAttachment(const Attachment& att) {
        const auto* method = ValueOf<std::int32_t>(att.props, PR_ATTACH_METHOD);
        const auto* position = ValueOf<std::int32_t>(att.props, PR_RENDERING_POSITION);
        Bytes rendering;
        ByteWriter r(rendering);
        r.U16(method && *method == ATTACH_OLE ? 2 : 1);  // OLE object, else file
        r.U32(position ? static_cast<std::uint32_t>(*position) : 0xFFFFFFFF);
        r.U16(0xFFFF);  // no rendering size
        r.U16(0xFFFF);
        r.U32(0);
        Attach(attAttachRenddata, rendering);

        if (const auto* name = ValueOf<std::string>(att.props, PR_ATTACH_FILENAME)) {
            Attach(attAttachTitle, Text(*name));
        }
        if (const auto* t = ValueOf<std::int64_t>(att.props, PR_CREATION_TIME)) {
            Attach(attAttachCreateDate, FileTimeToLegacyDate(*t));
        }
        if (const auto* t = ValueOf<std::int64_t>(att.props, PR_LAST_MODIFICATION_TIME)) {
            Attach(attAttachModifyDate, FileTimeToLegacyDate(*t));
        }
        // Readers warn about an empty attAttachData; empty data stays a plain property.
        const auto* data = ValueOf<Bytes>(att.props, PR_ATTACH_DATA_BIN);
        if (data && data->empty()) data = nullptr;
        if (data) Attach(attAttachData, *data);
        const auto* picture = ValueOf<Bytes>(att.props, PR_ATTACH_RENDERING);
        if (picture) Attach(attAttachMetaFile, *picture);

        // The data and the rendering travel in their own attributes, not twice.
        std::vector<Property> props;
        props.reserve(att.props.size() + 1);
        for (const Property& p : Storable(att.props)) {
            if (data && p.tag() == PR_ATTACH_DATA_BIN) continue;
            if (picture && p.tag() == PR_ATTACH_RENDERING) continue;
            if (att.embedded && p.tag() == PR_ATTACH_DATA_OBJ) continue;
            props.push_back(p);
        }
        if (att.embedded) {
            auto nested = StreamEncoder(options_, depth_ + 1).Run(*att.embedded);
            if (!nested) return nested.error();
            props.push_back(
                MakeProperty(PR_ATTACH_DATA_OBJ, ObjectValue{IID_IMessage, std::move(*nested)}));
        }
        auto encoded = EncodePropList(props);
        if (!encoded) return encoded.error();
        Attach(attAttachment, *encoded);
        return {};
    }

    const EncodeOptions& options_;
    int depth_;
    Bytes out_;
};

}  // namespace

Result<Bytes> Encode(const Message& message, const EncodeOptions& options) {
    return StreamEncoder(options, 0).Run(message);
}

}  // namespace mapi::tnef
