#include "platform/mapi/codec_streams/tnef_to_store.h"

#include <map>
#include <tuple>

#include "platform/mapi/codec_streams/tnef_values.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/tags.h"

namespace mapi::codec_streams {
namespace {

struct NameLess {
    bool operator()(const tnef::PropName& a, const tnef::PropName& b) const {
        return std::tie(a.guid, a.name) < std::tie(b.guid, b.name);
    }
};

class StoreWriter {
public:
    StoreWriter(IMessage* target, TnefProblems& problems) : target_(target), problems_(problems) {}

    // Maps every name the write will need in one call, so that a whole message costs one
    // transaction of the store's name table.
    HRESULT ResolveNames(const tnef::Message& message, const PropSelection& selection) {
        CollectNames(message, selection);
        if (ids_.empty()) return S_OK;
        std::vector<MAPINAMEID> names;
        names.reserve(ids_.size());
        for (const auto& [name, id] : ids_)
            names.push_back(ToStoreName(name));
        PropTagArray tags;
        HRESULT hr = target_->GetIDsFromNames(names, MAPI_CREATE, tags);
        if (com::Failed(hr)) return hr;
        std::size_t i = 0;
        for (auto& [name, id] : ids_) {
            PropTag tag = i < tags.size() ? tags[i] : PROP_TAG(PT_ERROR, 0);
            id = PROP_TYPE(tag) == PT_ERROR ? 0 : PROP_ID(tag);
            ++i;
        }
        return S_OK;
    }

    HRESULT WriteMessage(const tnef::Message& message, IMessage* target,
                         const PropSelection& selection, ULONG component) {
        HRESULT hr = SetProps(target, message.props, selection, component, kTnefAttMAPIProps);
        if (com::Failed(hr)) return hr;
        if (selection.TakesRecipients() && !message.recipients.empty()) {
            RowSet rows;
            for (const auto& row : message.recipients)
                rows.push_back(
                    StoreValues(row, PropSelection::All(), component, kTnefAttRecipTable));
            hr = target->ModifyRecipients(MODRECIP_ADD, rows);
            if (com::Failed(hr)) return hr;
        }
        if (!selection.TakesAttachments()) return S_OK;
        for (std::size_t i = 0; i < message.attachments.size(); ++i) {
            ULONG where = component == 0 ? static_cast<ULONG>(i + 1) : component;
            hr = WriteAttachment(message.attachments[i], target, selection, where);
            if (com::Failed(hr)) return hr;
        }
        return S_OK;
    }

private:
    // Every name, also of properties the selection leaves out: those are told apart by the
    // identifiers the names get in this store.
    void CollectNames(const tnef::Message& message, const PropSelection& selection) {
        auto add = [&](const std::vector<tnef::Property>& props) {
            for (const tnef::Property& p : props) {
                if (p.name) ids_.emplace(*p.name, 0);
            }
        };
        add(message.props);
        if (selection.TakesRecipients()) {
            for (const auto& row : message.recipients)
                add(row);
        }
        if (!selection.TakesAttachments()) return;
        for (const tnef::Attachment& a : message.attachments) {
            add(a.props);
            if (a.embedded) CollectNames(*a.embedded, PropSelection::All());
        }
    }

    HRESULT WriteAttachment(const tnef::Attachment& a, IMessage* target,
                            const PropSelection& selection, ULONG component) {
        ULONG num = 0;
        com::Ptr<IAttach> attach;
        HRESULT hr = target->CreateAttach(nullptr, 0, num, attach);
        if (com::Failed(hr)) return hr;
        hr = SetProps(attach.get(), a.props, selection, component, kTnefAttAttachment);
        if (com::Failed(hr)) return hr;
        if (a.embedded) {
            com::Ptr<com::IUnknown> object;
            hr = attach->OpenProperty(PR_ATTACH_DATA_OBJ, IID_IMessage, 0,
                                      MAPI_CREATE | MAPI_MODIFY, object);
            if (com::Failed(hr)) return hr;
            auto embedded = object.As<IMessage>();
            if (!embedded) return MAPI_E_INTERFACE_NOT_SUPPORTED;
            hr = WriteMessage(*a.embedded, embedded.get(), PropSelection::All(), component);
            if (com::Failed(hr)) return hr;
            hr = embedded->SaveChanges(0);
            if (com::Failed(hr)) return hr;
        }
        return attach->SaveChanges(0);
    }

    HRESULT SetProps(IMAPIProp* object, const std::vector<tnef::Property>& props,
                     const PropSelection& selection, ULONG component, ULONG attribute) {
        PropValues values = StoreValues(props, selection, component, attribute);
        if (values.empty()) return S_OK;
        PropProblems refused;
        HRESULT hr = object->SetProps(values, &refused);
        if (com::Failed(hr)) return hr;
        for (const PropProblem& p : refused)
            problems_.push_back({component, attribute, p.tag, p.scode});
        return S_OK;
    }

    // The store's values for the properties the selection takes; what cannot be stored is a
    // problem.
    PropValues StoreValues(const std::vector<tnef::Property>& props, const PropSelection& selection,
                           ULONG component, ULONG attribute) {
        PropValues values;
        for (const tnef::Property& p : props) {
            if (p.type == PT_ERROR || p.type == PT_NULL) continue;  // no data to carry
            PropTag tag = p.tag();
            if (p.name) {
                auto found = ids_.find(*p.name);
                if (found == ids_.end() || found->second == 0) {
                    problems_.push_back({component, attribute, tag, MAPI_E_NOT_FOUND});
                    continue;
                }
                tag = PROP_TAG(p.type, found->second);
            } else if (p.named()) {
                problems_.push_back({component, attribute, tag, MAPI_E_NOT_FOUND});
                continue;
            }
            // The caller names properties by this store's identifiers.
            if (!selection.Takes(PROP_ID(tag))) continue;
            std::optional<PropValue> value;
            const auto* object = std::get_if<tnef::ObjectValue>(&p.value);
            if (object && attribute == kTnefAttAttachment &&
                PROP_ID(tag) == PROP_ID(PR_ATTACH_DATA_BIN)) {
                // The store keeps no OLE storages: keep the storage's bytes as the data.
                value = BinaryProp(PR_ATTACH_DATA_BIN, object->data);
            } else {
                value = ToStoreValue(p, tag);
            }
            if (!value) {
                problems_.push_back({component, attribute, tag, MAPI_E_TYPE_NO_SUPPORT});
                continue;
            }
            values.push_back(std::move(*value));
        }
        return values;
    }

    IMessage* target_;
    TnefProblems& problems_;
    std::map<tnef::PropName, ULONG, NameLess> ids_;
};

}  // namespace

HRESULT WriteToStore(const tnef::Message& message, IMessage* target, const PropSelection& selection,
                     TnefProblems& problems) {
    StoreWriter writer(target, problems);
    HRESULT hr = writer.ResolveNames(message, selection);
    if (com::Failed(hr)) return hr;
    return writer.WriteMessage(message, target, selection, 0);
}

}  // namespace mapi::codec_streams
