#include "platform/mapi/pst/message.h"

#include <algorithm>

#include "platform/mapi/flags.h"
#include "platform/mapi/known_flags.h"
#include "platform/mapi/memory_table.h"
#include "platform/mapi/prop_convert.h"
#include "platform/mapi/pst/attach.h"
#include "platform/mapi/pst/blob_codec.h"
#include "platform/mapi/pst/errors.h"
#include "platform/mapi/pst/prop_rules.h"
#include "platform/mapi/pst/prop_stream.h"
#include "platform/mapi/pst/store_ops.h"
#include "platform/mapi/tags.h"

namespace mapi::pst {
namespace {

const PropTagArray kAttachmentColumns = {
    PR_ATTACH_NUM,           PR_ATTACH_METHOD,      PR_DISPLAY_NAME, PR_ATTACH_FILENAME,
    PR_ATTACH_LONG_FILENAME, PR_RENDERING_POSITION, PR_ATTACH_SIZE};
const PropTagArray kRecipientColumns = {PR_ROWID,    PR_DISPLAY_NAME,   PR_EMAIL_ADDRESS,
                                        PR_ADDRTYPE, PR_RECIPIENT_TYPE, PR_ENTRYID};

constexpr std::initializer_list<PropTag> kComputed = {
    PR_ENTRYID,          PR_RECORD_KEY,  PR_PARENT_ENTRYID, PR_STORE_ENTRYID,
    PR_STORE_RECORD_KEY, PR_OBJECT_TYPE, PR_HASATTACH,      PR_MESSAGE_SIZE};

// The PR_MESSAGE_FLAGS bits the provider keeps itself, and those a caller may still change once
// the message has been saved (the others are fixed at the first save).
constexpr ULONG kProviderMessageFlags = MSGFLAG_HASATTACH | MSGFLAG_ASSOCIATED;
constexpr ULONG kMessageFlagsAfterSave = MSGFLAG_READ;
constexpr ULONG kNewMessageFlags = MSGFLAG_READ | MSGFLAG_UNSENT;

std::int32_t StoredFlags(const PropertyBag& props) {
    const PropValue* value = props.Find(PR_MESSAGE_FLAGS);
    const auto* flags = value ? value->As<std::int32_t>() : nullptr;
    return flags ? *flags : 0;
}

std::int32_t MessageSize(const MessageData& data) {
    return static_cast<std::int32_t>(
        std::min<std::size_t>(EncodeMessageBody(data).size(), 0x7FFFFFFF));
}

// A recipient row's properties as stored: values checked, errors and PR_ROWID left out.
PropertyBag RecipientProps(const Row& row) {
    PropertyBag bag;
    for (const auto& value : row) {
        ULONG type = PROP_TYPE(value.tag);
        if (type == PT_ERROR || type == PT_NULL || PROP_ID(value.tag) == PROP_ID(PR_ROWID))
            continue;
        if (!IsStorableType(type) || !ValueMatchesTag(value)) {
            throw ProviderError(MAPI_E_INVALID_PARAMETER, "a recipient value of the wrong type");
        }
        bag.Set(value);
    }
    return bag;
}

std::optional<std::uint32_t> RowIdOf(const Row& row) {
    for (const auto& value : row) {
        const auto* rowid = value.As<std::int32_t>();
        if (value.tag == PR_ROWID && rowid) return static_cast<std::uint32_t>(*rowid);
    }
    return std::nullopt;
}

}  // namespace

class Message::View final : public ObjectView {
public:
    explicit View(const Message& m) : m_(m) {}

    std::optional<PropValue> Lookup(PropTag tag) const override {
        if (auto computed = Computed(tag)) return computed;
        const PropValue* value = m_.data_.props.Find(tag);
        return value ? std::optional<PropValue>(*value) : std::nullopt;
    }

    PropTagArray AllTags() const override {
        PropTagArray tags;
        for (const auto& [id, value] : m_.data_.props) {
            if (!m_.IsComputed(value.tag) && id != PROP_ID(PR_MESSAGE_FLAGS))
                tags.push_back(value.tag);
        }
        tags.push_back(PR_MESSAGE_FLAGS);
        for (PropTag tag : kComputed) {
            if (PROP_ID(tag) == PROP_ID(PR_MESSAGE_SIZE) || Computed(tag)) tags.push_back(tag);
        }
        return tags;
    }

private:
    std::optional<PropValue> Computed(PropTag tag) const {
        const StoreContext& c = *m_.context_;
        bool top = !m_.parent_;
        switch (PROP_ID(tag)) {
            case PROP_ID(PR_ENTRYID):
                if (top && m_.node_ != 0) return BinaryProp(PR_ENTRYID, c.EntryIdOf(m_.node_));
                return std::nullopt;
            case PROP_ID(PR_RECORD_KEY):
                if (top && m_.node_ != 0) return BinaryProp(PR_RECORD_KEY, c.EntryIdOf(m_.node_));
                return std::nullopt;
            case PROP_ID(PR_PARENT_ENTRYID):
                if (top) return BinaryProp(PR_PARENT_ENTRYID, c.EntryIdOf(m_.folder_));
                return std::nullopt;
            case PROP_ID(PR_STORE_ENTRYID):
                return BinaryProp(PR_STORE_ENTRYID, c.store_entry_id);
            case PROP_ID(PR_STORE_RECORD_KEY):
                return BinaryProp(PR_STORE_RECORD_KEY, ToBinary(c.file->uid()));
            case PROP_ID(PR_OBJECT_TYPE):
                return LongProp(PR_OBJECT_TYPE, MAPI_MESSAGE);
            case PROP_ID(PR_HASATTACH):
                return BoolProp(PR_HASATTACH, !m_.data_.attachments.empty());
            case PROP_ID(PR_MESSAGE_FLAGS):
                return LongProp(PR_MESSAGE_FLAGS, m_.CurrentFlags());
            case PROP_ID(PR_MESSAGE_SIZE):
                return LongProp(PR_MESSAGE_SIZE, MessageSize(m_.data_));
            default:
                return std::nullopt;
        }
    }

    const Message& m_;
};

Message::Message(StoreContextPtr context, std::int64_t node, std::int64_t folder, bool associated,
                 MessageData data, bool writable)
    : context_(std::move(context)),
      node_(node),
      folder_(folder),
      associated_(associated),
      data_(std::move(data)),
      writable_(writable) {}

Message::Message(StoreContextPtr context, std::int64_t folder, bool associated)
    : context_(std::move(context)),
      folder_(folder),
      associated_(associated),
      writable_(true),
      flags_fixed_(false) {
    data_.props.Set(LongProp(PR_MESSAGE_FLAGS, static_cast<std::int32_t>(kNewMessageFlags)));
}

Message::Message(StoreContextPtr context, com::Ptr<Attach> parent, MessageData data, bool writable,
                 bool created)
    : context_(std::move(context)),
      parent_(std::move(parent)),
      data_(std::move(data)),
      writable_(writable),
      flags_fixed_(!created) {
    if (created) {
        data_.props.Set(LongProp(PR_MESSAGE_FLAGS, static_cast<std::int32_t>(kNewMessageFlags)));
    }
}

std::int32_t Message::CurrentFlags() const {
    auto flags = static_cast<ULONG>(StoredFlags(data_.props)) & ~kProviderMessageFlags;
    if (associated_) flags |= MSGFLAG_ASSOCIATED;
    if (!data_.attachments.empty()) flags |= MSGFLAG_HASATTACH;
    return static_cast<std::int32_t>(flags);
}

// A caller's PR_MESSAGE_FLAGS keeps the provider's bits, and after the first save every bit but
// the read flag.
void Message::MergeFlags(std::int32_t before) {
    ULONG writable = flags_fixed_ ? kMessageFlagsAfterSave : ~kProviderMessageFlags;
    auto asked = static_cast<ULONG>(StoredFlags(data_.props));
    auto merged = (static_cast<ULONG>(before) & ~writable) | (asked & writable);
    data_.props.Set(LongProp(PR_MESSAGE_FLAGS, static_cast<std::int32_t>(merged)));
}

Message::~Message() = default;

bool Message::IsComputed(PropTag tag) const {
    return IsOneOf(tag, kComputed);
}

HRESULT Message::SaveChanges(ULONG flags) {
    return Guard([&] {
        if (HasUnknownFlags(flags, kSaveChangesFlags)) return MAPI_E_UNKNOWN_FLAGS;
        std::lock_guard lock(mutex_);
        if (!writable_) return MAPI_E_NO_ACCESS;
        HRESULT hr = parent_ ? parent_->CommitEmbedded(data_) : SaveToStore();
        if (com::Failed(hr)) return hr;
        flags_fixed_ = true;
        if ((flags & KEEP_OPEN_READWRITE) == 0) writable_ = false;
        return S_OK;
    });
}

HRESULT Message::SaveToStore() {
    StoreFile& file = *context_->file;
    MessageData saved = data_;
    std::int64_t node = node_;
    file.Write([&](Database& db) {
        FILETIME now = FileTimeNow();
        FILETIME modified = now;
        bool is_new = node == 0;
        if (is_new) {
            if (!FolderExists(db, folder_)) {
                throw ProviderError(MAPI_E_OBJECT_DELETED, "the folder was deleted");
            }
            node = file.AllocateNode(db);
        } else {
            auto previous = MessageModified(db, node);
            if (!previous) throw ProviderError(MAPI_E_OBJECT_DELETED, "the message was deleted");
            // Strictly later than the last save, even when the clock stands still or goes back.
            auto next = static_cast<std::uint64_t>(*previous) + 1;
            if (modified.Ticks() < next) modified = FILETIME::FromTicks(next);
        }
        saved.props.Set(TimeProp(PR_LAST_MODIFICATION_TIME, modified));
        if (saved.props.Find(PR_CREATION_TIME) == nullptr) {
            saved.props.Set(TimeProp(PR_CREATION_TIME, now));
        }
        // Tables read the record, not this object: it carries the flags and size as they are.
        saved.props.Set(LongProp(PR_MESSAGE_FLAGS, CurrentFlags()));
        saved.props.Set(LongProp(PR_MESSAGE_SIZE, MessageSize(saved)));
        StoreMessage(db, node, folder_, associated_, saved, is_new);
        saved.props.Erase(PR_MESSAGE_SIZE);
    });
    data_ = std::move(saved);
    node_ = node;
    return S_OK;
}

HRESULT Message::GetProps(const PropTagArray* tags, ULONG flags, PropValues& values) {
    return Guard([&] {
        std::lock_guard lock(mutex_);
        return AnswerGetProps(View(*this), tags, flags, values);
    });
}

HRESULT Message::GetPropList(ULONG flags, PropTagArray& tags) {
    return Guard([&] {
        std::lock_guard lock(mutex_);
        return AnswerGetPropList(View(*this), flags, tags);
    });
}

HRESULT Message::OpenProperty(PropTag tag, const com::IID& iid, ULONG, ULONG flags,
                              com::Ptr<com::IUnknown>& object) {
    return Guard([&] {
        object.reset();
        if (iid != com::IID_IStream) return MAPI_E_INTERFACE_NOT_SUPPORTED;
        if (!IsStreamableType(PROP_TYPE(tag))) return MAPI_E_NO_SUPPORT;
        std::lock_guard lock(mutex_);
        bool change = (flags & (MAPI_MODIFY | MAPI_CREATE)) != 0;
        if (change && !writable_) return MAPI_E_NO_ACCESS;
        if (change && IsComputed(tag)) return MAPI_E_COMPUTED;
        Binary initial;
        if ((flags & MAPI_CREATE) == 0) {
            PropValue value = ResolveRequest(View(*this).Lookup(tag), tag, 0);
            if (value.IsError()) return MAPI_E_NOT_FOUND;
            initial = StreamBytesOf(value);
        }
        com::Ptr<Message> self(this);
        object = CreatePropertyStream(std::move(initial), change, [self, tag](const Binary& bytes) {
            return self->CommitStream(tag, bytes);
        });
        return S_OK;
    });
}

HRESULT Message::CommitStream(PropTag tag, const Binary& bytes) {
    return Guard([&] {
        std::lock_guard lock(mutex_);
        if (!writable_) return MAPI_E_NO_ACCESS;
        data_.props.Set(ValueOfStreamBytes(tag, bytes));
        return S_OK;
    });
}

HRESULT Message::SetProps(const PropValues& values, PropProblems* problems) {
    return Guard([&] {
        std::lock_guard lock(mutex_);
        if (problems) problems->clear();
        if (!writable_) return MAPI_E_NO_ACCESS;
        std::int32_t flags_before = StoredFlags(data_.props);
        ApplySetProps(data_.props, values, problems, [this](PropTag t) { return IsComputed(t); });
        MergeFlags(flags_before);
        return S_OK;
    });
}

HRESULT Message::DeleteProps(const PropTagArray& tags, PropProblems* problems) {
    return Guard([&] {
        std::lock_guard lock(mutex_);
        if (problems) problems->clear();
        if (!writable_) return MAPI_E_NO_ACCESS;
        ApplyDeleteProps(data_.props, tags, problems, [this](PropTag t) { return IsComputed(t); });
        return S_OK;
    });
}

HRESULT Message::GetNamesFromIDs(PropTagArray& tags, const com::GUID* property_set, ULONG,
                                 std::vector<std::optional<MAPINAMEID>>& names) {
    return Guard([&] { return AnswerGetNamesFromIDs(*context_->file, tags, property_set, names); });
}

HRESULT Message::GetIDsFromNames(const std::vector<MAPINAMEID>& names, ULONG flags,
                                 PropTagArray& tags) {
    return Guard([&] {
        return AnswerGetIDsFromNames(*context_->file, context_->writable, names, flags, tags);
    });
}

HRESULT Message::GetAttachmentTable(ULONG flags, com::Ptr<IMAPITable>& table) {
    return Guard([&] {
        if (HasUnknownFlags(flags, kMessageTableFlags)) return MAPI_E_UNKNOWN_FLAGS;
        std::lock_guard lock(mutex_);
        std::vector<PropertyBag> rows;
        rows.reserve(data_.attachments.size());
        for (const auto& attachment : data_.attachments)
            rows.push_back(Attach::TableRow(attachment));
        table = CreateMemoryTable(std::move(rows), kAttachmentColumns, flags & MAPI_UNICODE);
        return S_OK;
    });
}

HRESULT Message::OpenAttach(ULONG attach_num, const com::IID* iid, ULONG flags,
                            com::Ptr<IAttach>& attach) {
    return Guard([&] {
        attach.reset();
        std::lock_guard lock(mutex_);
        auto it = std::find_if(data_.attachments.begin(), data_.attachments.end(),
                               [&](const AttachmentData& a) { return a.num == attach_num; });
        if (it == data_.attachments.end()) return MAPI_E_NOT_FOUND;
        bool writable = GrantWrite(flags, writable_);
        auto opened = com::MakeObject<Attach>(context_, com::Ptr<Message>(this), *it, writable);
        RequireInterface(opened.get(), iid);
        attach = std::move(opened);
        return S_OK;
    });
}

HRESULT Message::CreateAttach(const com::IID* iid, ULONG, ULONG& attach_num,
                              com::Ptr<IAttach>& attach) {
    return Guard([&] {
        attach.reset();
        std::lock_guard lock(mutex_);
        if (!writable_) return MAPI_E_NO_ACCESS;
        AttachmentData data;
        data.num = data_.next_attach_num;
        auto created = com::MakeObject<Attach>(context_, com::Ptr<Message>(this), data, true);
        RequireInterface(created.get(), iid);
        ++data_.next_attach_num;
        attach_num = data.num;
        attach = std::move(created);
        return S_OK;
    });
}

HRESULT Message::DeleteAttach(ULONG attach_num, ULONG) {
    return Guard([&] {
        std::lock_guard lock(mutex_);
        if (!writable_) return MAPI_E_NO_ACCESS;
        auto it = std::find_if(data_.attachments.begin(), data_.attachments.end(),
                               [&](const AttachmentData& a) { return a.num == attach_num; });
        if (it == data_.attachments.end()) return MAPI_E_NOT_FOUND;
        data_.attachments.erase(it);
        return S_OK;
    });
}

HRESULT Message::CommitAttachment(const AttachmentData& attachment) {
    return Guard([&] {
        std::lock_guard lock(mutex_);
        if (!writable_) return MAPI_E_NO_ACCESS;
        auto it = std::find_if(data_.attachments.begin(), data_.attachments.end(),
                               [&](const AttachmentData& a) { return a.num == attachment.num; });
        if (it == data_.attachments.end()) {
            data_.attachments.push_back(attachment);
        } else {
            *it = attachment;
        }
        return S_OK;
    });
}

HRESULT Message::GetRecipientTable(ULONG flags, com::Ptr<IMAPITable>& table) {
    return Guard([&] {
        if (HasUnknownFlags(flags, kMessageTableFlags)) return MAPI_E_UNKNOWN_FLAGS;
        std::lock_guard lock(mutex_);
        std::vector<PropertyBag> rows;
        rows.reserve(data_.recipients.size());
        for (const auto& recipient : data_.recipients) {
            PropertyBag row = recipient.props;
            row.Set(LongProp(PR_ROWID, static_cast<std::int32_t>(recipient.rowid)));
            if (row.Find(PR_OBJECT_TYPE) == nullptr)
                row.Set(LongProp(PR_OBJECT_TYPE, MAPI_MAILUSER));
            rows.push_back(std::move(row));
        }
        table = CreateMemoryTable(std::move(rows), kRecipientColumns, flags & MAPI_UNICODE);
        return S_OK;
    });
}

HRESULT Message::ModifyRecipients(ULONG flags, const RowSet& rows) {
    return Guard([&] {
        std::lock_guard lock(mutex_);
        if (!writable_) return MAPI_E_NO_ACCESS;
        ULONG mode = flags & (MODRECIP_ADD | MODRECIP_MODIFY | MODRECIP_REMOVE);
        if (mode != 0 && mode != MODRECIP_ADD && mode != MODRECIP_MODIFY &&
            mode != MODRECIP_REMOVE) {
            return MAPI_E_INVALID_PARAMETER;
        }
        std::vector<RecipientData> recipients = data_.recipients;
        std::uint32_t next = data_.next_rowid;
        auto find = [&](const Row& row) {
            auto rowid = RowIdOf(row);
            if (!rowid) throw ProviderError(MAPI_E_INVALID_PARAMETER, "a row without PR_ROWID");
            auto it = std::find_if(recipients.begin(), recipients.end(),
                                   [&](const RecipientData& r) { return r.rowid == *rowid; });
            if (it == recipients.end()) throw ProviderError(MAPI_E_NOT_FOUND, "no such recipient");
            return it;
        };
        if (mode == 0) recipients.clear();
        for (const auto& row : rows) {
            if (mode == 0 || mode == MODRECIP_ADD) {
                recipients.push_back({next++, RecipientProps(row)});
            } else if (mode == MODRECIP_MODIFY) {
                find(row)->props = RecipientProps(row);
            } else {
                recipients.erase(find(row));
            }
        }
        data_.recipients = std::move(recipients);
        data_.next_rowid = next;
        return S_OK;
    });
}

}  // namespace mapi::pst
