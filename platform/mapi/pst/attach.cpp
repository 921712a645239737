#include "platform/mapi/pst/attach.h"

#include "platform/mapi/flags.h"
#include "platform/mapi/known_flags.h"
#include "platform/mapi/prop_convert.h"
#include "platform/mapi/pst/blob_codec.h"
#include "platform/mapi/pst/errors.h"
#include "platform/mapi/pst/message.h"
#include "platform/mapi/pst/prop_rules.h"
#include "platform/mapi/pst/prop_stream.h"
#include "platform/mapi/tags.h"

namespace mapi::pst {
namespace {

constexpr std::initializer_list<PropTag> kComputed = {PR_ATTACH_NUM, PR_OBJECT_TYPE,
                                                      PR_ATTACH_SIZE};

std::int32_t AttachmentSize(const AttachmentData& a) {
    std::size_t size = EncodePropertyList(a.props).size();
    if (a.embedded) size += EncodeMessageBody(*a.embedded).size();
    return static_cast<std::int32_t>(std::min<std::size_t>(size, 0x7FFFFFFF));
}

std::optional<PropValue> ComputedOf(const AttachmentData& a, PropTag tag) {
    switch (PROP_ID(tag)) {
        case PROP_ID(PR_ATTACH_NUM):
            return LongProp(PR_ATTACH_NUM, static_cast<std::int32_t>(a.num));
        case PROP_ID(PR_OBJECT_TYPE):
            return LongProp(PR_OBJECT_TYPE, MAPI_ATTACH);
        case PROP_ID(PR_ATTACH_SIZE):
            return LongProp(PR_ATTACH_SIZE, AttachmentSize(a));
        case PROP_ID(PR_ATTACH_DATA_OBJ):
            if (a.embedded) return PropValue{PR_ATTACH_DATA_OBJ, ObjectValue{}};
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace

class Attach::View final : public ObjectView {
public:
    explicit View(const AttachmentData& a) : a_(a) {}

    std::optional<PropValue> Lookup(PropTag tag) const override {
        if (auto computed = ComputedOf(a_, tag)) return computed;
        const PropValue* value = a_.props.Find(tag);
        return value ? std::optional<PropValue>(*value) : std::nullopt;
    }

    PropTagArray AllTags() const override {
        PropTagArray tags;
        for (const auto& [id, value] : a_.props)
            tags.push_back(value.tag);
        if (a_.embedded) tags.push_back(PR_ATTACH_DATA_OBJ);
        for (PropTag tag : kComputed)
            tags.push_back(tag);
        return tags;
    }

private:
    const AttachmentData& a_;
};

Attach::Attach(StoreContextPtr context, com::Ptr<Message> parent, AttachmentData data,
               bool writable)
    : context_(std::move(context)),
      parent_(std::move(parent)),
      data_(std::move(data)),
      writable_(writable) {}

Attach::~Attach() = default;

bool Attach::IsComputed(PropTag tag) {
    return IsOneOf(tag, kComputed);
}

PropertyBag Attach::TableRow(const AttachmentData& attachment) {
    PropertyBag row = attachment.props;
    row.Erase(PR_ATTACH_DATA_BIN);
    for (PropTag tag : kComputed)
        row.Set(*ComputedOf(attachment, tag));
    return row;
}

HRESULT Attach::SaveChanges(ULONG flags) {
    return Guard([&] {
        if (HasUnknownFlags(flags, kSaveChangesFlags)) return MAPI_E_UNKNOWN_FLAGS;
        std::lock_guard lock(mutex_);
        if (!writable_) return MAPI_E_NO_ACCESS;
        HRESULT hr = parent_->CommitAttachment(data_);
        if (com::Failed(hr)) return hr;
        if ((flags & KEEP_OPEN_READWRITE) == 0) writable_ = false;
        return S_OK;
    });
}

HRESULT Attach::GetProps(const PropTagArray* tags, ULONG flags, PropValues& values) {
    return Guard([&] {
        std::lock_guard lock(mutex_);
        return AnswerGetProps(View(data_), tags, flags, values);
    });
}

HRESULT Attach::GetPropList(ULONG flags, PropTagArray& tags) {
    return Guard([&] {
        std::lock_guard lock(mutex_);
        return AnswerGetPropList(View(data_), flags, tags);
    });
}

HRESULT Attach::OpenProperty(PropTag tag, const com::IID& iid, ULONG, ULONG flags,
                             com::Ptr<com::IUnknown>& object) {
    return Guard([&] {
        object.reset();
        std::lock_guard lock(mutex_);
        bool change = (flags & (MAPI_MODIFY | MAPI_CREATE)) != 0;
        if (change && !writable_) return MAPI_E_NO_ACCESS;
        if (iid == IID_IMessage) {
            if (PROP_ID(tag) != PROP_ID(PR_ATTACH_DATA_OBJ)) return MAPI_E_NO_SUPPORT;
            MessageData embedded;
            if ((flags & MAPI_CREATE) == 0) {
                if (!data_.embedded) return MAPI_E_NOT_FOUND;
                embedded = *data_.embedded;
            }
            object = com::MakeObject<Message>(context_, com::Ptr<Attach>(this), std::move(embedded),
                                              change, (flags & MAPI_CREATE) != 0);
            return S_OK;
        }
        if (iid != com::IID_IStream) return MAPI_E_INTERFACE_NOT_SUPPORTED;
        if (!IsStreamableType(PROP_TYPE(tag))) return MAPI_E_NO_SUPPORT;
        if (change && IsComputed(tag)) return MAPI_E_COMPUTED;
        Binary initial;
        if ((flags & MAPI_CREATE) == 0) {
            PropValue value = data_.props.Get(tag);
            if (value.IsError()) return MAPI_E_NOT_FOUND;
            initial = StreamBytesOf(value);
        }
        com::Ptr<Attach> self(this);
        object = CreatePropertyStream(std::move(initial), change, [self, tag](const Binary& bytes) {
            return self->CommitStream(tag, bytes);
        });
        return S_OK;
    });
}

HRESULT Attach::CommitStream(PropTag tag, const Binary& bytes) {
    return Guard([&] {
        std::lock_guard lock(mutex_);
        if (!writable_) return MAPI_E_NO_ACCESS;
        if (PROP_ID(tag) == PROP_ID(PR_ATTACH_DATA_BIN)) data_.embedded.reset();
        data_.props.Set(ValueOfStreamBytes(tag, bytes));
        return S_OK;
    });
}

HRESULT Attach::CommitEmbedded(const MessageData& message) {
    return Guard([&] {
        std::lock_guard lock(mutex_);
        if (!writable_) return MAPI_E_NO_ACCESS;
        data_.embedded = std::make_shared<const MessageData>(message);
        data_.props.Erase(PR_ATTACH_DATA_BIN);
        return S_OK;
    });
}

HRESULT Attach::SetProps(const PropValues& values, PropProblems* problems) {
    return Guard([&] {
        std::lock_guard lock(mutex_);
        if (problems) problems->clear();
        if (!writable_) return MAPI_E_NO_ACCESS;
        ApplySetProps(data_.props, values, problems, &Attach::IsComputed);
        // Data by value and an embedded message share one property identifier.
        if (data_.props.Find(PR_ATTACH_DATA_BIN) != nullptr) data_.embedded.reset();
        return S_OK;
    });
}

HRESULT Attach::DeleteProps(const PropTagArray& tags, PropProblems* problems) {
    return Guard([&] {
        std::lock_guard lock(mutex_);
        if (problems) problems->clear();
        if (!writable_) return MAPI_E_NO_ACCESS;
        PropTagArray rest;
        std::vector<ULONG> index;
        for (ULONG i = 0; i < tags.size(); ++i) {
            if (PROP_ID(tags[i]) == PROP_ID(PR_ATTACH_DATA_OBJ) && data_.embedded) {
                data_.embedded.reset();
                continue;
            }
            rest.push_back(tags[i]);
            index.push_back(i);
        }
        PropProblems found;
        ApplyDeleteProps(data_.props, rest, &found, &Attach::IsComputed);
        if (problems) {
            for (auto p : found) {
                p.index = index[p.index];
                problems->push_back(p);
            }
        }
        return S_OK;
    });
}

HRESULT Attach::GetNamesFromIDs(PropTagArray& tags, const com::GUID* property_set, ULONG,
                                std::vector<std::optional<MAPINAMEID>>& names) {
    return Guard([&] { return AnswerGetNamesFromIDs(*context_->file, tags, property_set, names); });
}

HRESULT Attach::GetIDsFromNames(const std::vector<MAPINAMEID>& names, ULONG flags,
                                PropTagArray& tags) {
    return Guard([&] {
        return AnswerGetIDsFromNames(*context_->file, context_->writable, names, flags, tags);
    });
}

}  // namespace mapi::pst
