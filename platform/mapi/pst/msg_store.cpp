#include "platform/mapi/pst/msg_store.h"

#include "platform/mapi/flags.h"
#include "platform/mapi/known_flags.h"
#include "platform/mapi/prop_convert.h"
#include "platform/mapi/pst/errors.h"
#include "platform/mapi/pst/folder.h"
#include "platform/mapi/pst/prop_rules.h"
#include "platform/mapi/pst/prop_stream.h"
#include "platform/mapi/pst/store_ops.h"
#include "platform/mapi/tags.h"

namespace mapi::pst {
namespace {

constexpr std::initializer_list<PropTag> kComputed = {
    PR_ENTRYID,      PR_RECORD_KEY,  PR_STORE_RECORD_KEY,  PR_STORE_ENTRYID,
    PR_MDB_PROVIDER, PR_OBJECT_TYPE, PR_STORE_SUPPORT_MASK};

bool IsComputed(PropTag tag) {
    return IsOneOf(tag, kComputed);
}

}  // namespace

class MsgStore::View final : public ObjectView {
public:
    View(const StoreContext& context, const PropertyBag& props)
        : context_(context), props_(props) {}

    std::optional<PropValue> Lookup(PropTag tag) const override {
        switch (PROP_ID(tag)) {
            case PROP_ID(PR_ENTRYID):
                return BinaryProp(PR_ENTRYID, context_.store_entry_id);
            case PROP_ID(PR_STORE_ENTRYID):
                return BinaryProp(PR_STORE_ENTRYID, context_.store_entry_id);
            case PROP_ID(PR_RECORD_KEY):
                return BinaryProp(PR_RECORD_KEY, ToBinary(context_.file->uid()));
            case PROP_ID(PR_STORE_RECORD_KEY):
                return BinaryProp(PR_STORE_RECORD_KEY, ToBinary(context_.file->uid()));
            case PROP_ID(PR_MDB_PROVIDER):
                return BinaryProp(PR_MDB_PROVIDER, ToBinary(context_.provider_uid));
            case PROP_ID(PR_OBJECT_TYPE):
                return LongProp(PR_OBJECT_TYPE, MAPI_STORE);
            case PROP_ID(PR_STORE_SUPPORT_MASK): {
                ULONG mask = STORE_ENTRYID_UNIQUE | STORE_ATTACH_OK | STORE_MV_PROPS_OK |
                             STORE_RESTRICTION_OK | STORE_SORT_OK | STORE_UNICODE_OK;
                mask |= context_.writable ? STORE_MODIFY_OK | STORE_CREATE_OK : STORE_READONLY;
                return LongProp(PR_STORE_SUPPORT_MASK, static_cast<std::int32_t>(mask));
            }
            default: {
                const PropValue* value = props_.Find(tag);
                return value ? std::optional<PropValue>(*value) : std::nullopt;
            }
        }
    }

    PropTagArray AllTags() const override {
        PropTagArray tags;
        for (const auto& [id, value] : props_)
            tags.push_back(value.tag);
        for (PropTag tag : kComputed)
            tags.push_back(tag);
        return tags;
    }

private:
    const StoreContext& context_;
    const PropertyBag& props_;
};

template <class Change>
HRESULT MsgStore::ChangeProps(Change&& change) {
    if (!context_->writable) return MAPI_E_NO_ACCESS;
    context_->file->Write([&](Database& db) {
        PropertyBag props = LoadStoreProps(db);
        change(props);
        StoreStoreProps(db, props);
    });
    return S_OK;
}

HRESULT MsgStore::SaveChanges(ULONG flags) {
    return HasUnknownFlags(flags, kSaveChangesFlags) ? MAPI_E_UNKNOWN_FLAGS : S_OK;
}

HRESULT MsgStore::GetProps(const PropTagArray* tags, ULONG flags, PropValues& values) {
    return Guard([&] {
        PropertyBag props = context_->file->Read([](Database& db) { return LoadStoreProps(db); });
        return AnswerGetProps(View(*context_, props), tags, flags, values);
    });
}

HRESULT MsgStore::GetPropList(ULONG flags, PropTagArray& tags) {
    return Guard([&] {
        PropertyBag props = context_->file->Read([](Database& db) { return LoadStoreProps(db); });
        return AnswerGetPropList(View(*context_, props), flags, tags);
    });
}

HRESULT MsgStore::OpenProperty(PropTag tag, const com::IID& iid, ULONG, ULONG flags,
                               com::Ptr<com::IUnknown>& object) {
    return Guard([&] {
        object.reset();
        if (iid != com::IID_IStream) return MAPI_E_INTERFACE_NOT_SUPPORTED;
        if (!IsStreamableType(PROP_TYPE(tag))) return MAPI_E_NO_SUPPORT;
        bool change = (flags & (MAPI_MODIFY | MAPI_CREATE)) != 0;
        if (change && !context_->writable) return MAPI_E_NO_ACCESS;
        if (change && IsComputed(tag)) return MAPI_E_COMPUTED;
        Binary initial;
        if ((flags & MAPI_CREATE) == 0) {
            PropertyBag props =
                context_->file->Read([](Database& db) { return LoadStoreProps(db); });
            PropValue value = ResolveRequest(View(*context_, props).Lookup(tag), tag, 0);
            if (value.IsError()) return MAPI_E_NOT_FOUND;
            initial = StreamBytesOf(value);
        }
        com::Ptr<MsgStore> self(this);
        object = CreatePropertyStream(std::move(initial), change, [self, tag](const Binary& bytes) {
            return self->SetProps({ValueOfStreamBytes(tag, bytes)}, nullptr);
        });
        return S_OK;
    });
}

HRESULT MsgStore::SetProps(const PropValues& values, PropProblems* problems) {
    return Guard([&] {
        if (problems) problems->clear();
        return ChangeProps(
            [&](PropertyBag& props) { ApplySetProps(props, values, problems, &IsComputed); });
    });
}

HRESULT MsgStore::DeleteProps(const PropTagArray& tags, PropProblems* problems) {
    return Guard([&] {
        if (problems) problems->clear();
        return ChangeProps(
            [&](PropertyBag& props) { ApplyDeleteProps(props, tags, problems, &IsComputed); });
    });
}

HRESULT MsgStore::GetNamesFromIDs(PropTagArray& tags, const com::GUID* property_set, ULONG,
                                  std::vector<std::optional<MAPINAMEID>>& names) {
    return Guard([&] { return AnswerGetNamesFromIDs(*context_->file, tags, property_set, names); });
}

HRESULT MsgStore::GetIDsFromNames(const std::vector<MAPINAMEID>& names, ULONG flags,
                                  PropTagArray& tags) {
    return Guard([&] {
        return AnswerGetIDsFromNames(*context_->file, context_->writable, names, flags, tags);
    });
}

HRESULT MsgStore::OpenEntry(EntryIdRef entry_id, const com::IID* iid, ULONG flags,
                            ULONG& object_type, com::Ptr<com::IUnknown>& object) {
    return OpenStoreEntry(context_, context_->file->root_id(), entry_id, iid, flags, object_type,
                          object);
}

HRESULT MsgStore::CompareEntryIDs(EntryIdRef a, EntryIdRef b, ULONG, ULONG& result) {
    result = MAPI_FALSE;
    auto object_a = ParseObjectEntryId(a);
    auto object_b = ParseObjectEntryId(b);
    if (object_a && object_b) {
        bool same = object_a->store_uid == object_b->store_uid && object_a->node == object_b->node;
        result = same ? MAPI_TRUE : MAPI_FALSE;
        return S_OK;
    }
    auto store_a = ParseStoreEntryId(a);
    auto store_b = ParseStoreEntryId(b);
    if (store_a && store_b) {
        bool same = store_a->provider_uid == store_b->provider_uid &&
                    store_a->store_uid == store_b->store_uid;
        result = same ? MAPI_TRUE : MAPI_FALSE;
        return S_OK;
    }
    if ((object_a || store_a) && (object_b || store_b)) return S_OK;  // a store and an object
    return MAPI_E_INVALID_ENTRYID;
}

}  // namespace mapi::pst
