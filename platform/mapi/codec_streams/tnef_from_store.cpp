#include "platform/mapi/codec_streams/tnef_from_store.h"

#include <map>

#include "platform/mapi/codec_streams/tnef_values.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/streamed_value.h"
#include "platform/mapi/tags.h"

namespace mapi::codec_streams {
namespace {

// Deeper than any stream can carry; only guards the recursion.
constexpr int kMaxDepth = 64;

class StoreReader {
public:
    explicit StoreReader(TnefProblems& problems) : problems_(problems) {}

    HRESULT ReadMessage(IMessage* message, const PropSelection& selection, ULONG component,
                        int depth, tnef::Message& out) {
        if (depth > kMaxDepth) return MAPI_E_TOO_COMPLEX;
        HRESULT hr =
            ReadProps(message, selection, component, kTnefAttMAPIProps, out.props, nullptr);
        if (com::Failed(hr)) return hr;
        if (!selection.TakesAttachments()) return S_OK;

        com::Ptr<IMAPITable> table;
        hr = message->GetAttachmentTable(0, table);
        if (com::Failed(hr)) return hr;
        RowSet rows;
        const PropTagArray columns{PR_ATTACH_NUM};
        hr = HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows);
        if (com::Failed(hr)) return hr;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto* num = rows[i].empty() ? nullptr : rows[i][0].As<std::int32_t>();
            if (num == nullptr) return MAPI_E_CORRUPT_DATA;
            com::Ptr<IAttach> attach;
            hr = message->OpenAttach(static_cast<ULONG>(*num), nullptr, 0, attach);
            if (com::Failed(hr)) return hr;
            // Problems of a nested message belong to the top-level attachment that holds it.
            ULONG where = depth == 0 ? static_cast<ULONG>(i + 1) : component;
            tnef::Attachment& a = out.attachments.emplace_back();
            hr = ReadAttachment(attach.get(), selection, where, depth, a);
            if (com::Failed(hr)) return hr;
        }
        return S_OK;
    }

private:
    HRESULT ReadAttachment(IAttach* attach, const PropSelection& selection, ULONG component,
                           int depth, tnef::Attachment& out) {
        bool holds_message = false;
        HRESULT hr =
            ReadProps(attach, selection, component, kTnefAttAttachment, out.props, &holds_message);
        if (com::Failed(hr)) return hr;
        if (!holds_message) return S_OK;
        com::Ptr<com::IUnknown> object;
        hr = attach->OpenProperty(PR_ATTACH_DATA_OBJ, IID_IMessage, 0, 0, object);
        if (com::Failed(hr)) return hr;
        auto embedded = object.As<IMessage>();
        if (!embedded) return MAPI_E_INTERFACE_NOT_SUPPORTED;
        out.embedded.emplace();
        return ReadMessage(embedded.get(), PropSelection::All(), component, depth + 1,
                           *out.embedded);
    }

    // The properties of one object; *holds_message tells whether an attachment holds an
    // embedded message (that the selection takes).
    HRESULT ReadProps(IMAPIProp* object, const PropSelection& selection, ULONG component,
                      ULONG attribute, std::vector<tnef::Property>& out, bool* holds_message) {
        PropValues values;
        HRESULT hr = object->GetProps(nullptr, MAPI_UNICODE, values);
        if (com::Failed(hr)) return hr;
        // Values above the store's GetProps limit come through streams.
        hr = ReadLargeValues(object, MAPI_UNICODE, values);
        if (com::Failed(hr)) return hr;

        PropTagArray named;
        for (const PropValue& v : values) {
            if (PROP_ID(v.tag) >= kFirstNamedPropId && selection.Takes(PROP_ID(v.tag)))
                named.push_back(v.tag);
        }
        std::map<ULONG, MAPINAMEID> names;
        if (!named.empty()) {
            std::vector<std::optional<MAPINAMEID>> found;
            hr = object->GetNamesFromIDs(named, nullptr, 0, found);
            if (com::Failed(hr)) return hr;
            for (std::size_t i = 0; i < named.size() && i < found.size(); ++i) {
                if (found[i]) names.emplace(PROP_ID(named[i]), *found[i]);
            }
        }

        for (const PropValue& v : values) {
            ULONG id = PROP_ID(v.tag);
            if (v.tag == PR_ATTACH_DATA_OBJ) {
                if (holds_message) *holds_message = selection.Takes(id);
                continue;
            }
            if (!selection.Takes(id)) continue;
            auto property = ToTnefProperty(v);
            if (!property) continue;  // errors, nulls: nothing to carry
            if (id >= kFirstNamedPropId) {
                auto name = names.find(id);
                if (name == names.end()) {
                    problems_.push_back({component, attribute, v.tag, MAPI_E_NOT_FOUND});
                    continue;
                }
                property->name = ToTnefName(name->second);
            }
            out.push_back(std::move(*property));
        }
        return S_OK;
    }

    TnefProblems& problems_;
};

}  // namespace

HRESULT ReadFromStore(IMessage* message, const PropSelection& selection, tnef::Message& out,
                      TnefProblems& problems) {
    StoreReader reader(problems);
    return reader.ReadMessage(message, selection, 0, 0, out);
}

}  // namespace mapi::codec_streams
