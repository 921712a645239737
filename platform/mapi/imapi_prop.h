#pragma once

#include <optional>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/com/stream.h"
#include "platform/com/unknown.h"
#include "platform/mapi/named_prop.h"
#include "platform/mapi/prop_value.h"

namespace mapi {

// One property that SetProps or DeleteProps could not handle: its index in the request, its tag
// and why.
struct PropProblem {
    ULONG index = 0;
    PropTag tag = PR_NULL;
    HRESULT scode = S_OK;
    friend bool operator==(const PropProblem&, const PropProblem&) = default;
};
using PropProblems = std::vector<PropProblem>;

// An object with properties: stores, folders, messages, attachments.
class IMAPIProp : public com::IUnknown {
public:
    using Base = com::IUnknown;
    static constexpr com::IID iid{0x00020303, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    // Commits the changes of a transacted object (message, attachment); a no-op success for
    // objects whose changes apply at once (store, folder). `flags`: KEEP_OPEN_READWRITE keeps the
    // object writable, KEEP_OPEN_READONLY (or no flag) leaves it readable only.
    [[nodiscard]] virtual HRESULT SaveChanges(ULONG flags) = 0;

    // One value per tag of *tags, in order (nullptr: every property). A property the object lacks
    // comes back as PT_ERROR with MAPI_E_NOT_FOUND and the call returns MAPI_W_ERRORS_RETURNED.
    // A string asked for in the other string type is converted. `flags` (MAPI_UNICODE) chooses the
    // string type of PT_UNSPECIFIED tags and of the nullptr form.
    [[nodiscard]] virtual HRESULT GetProps(const PropTagArray* tags, ULONG flags,
                                           PropValues& values) = 0;
    // The tags of every property the object has, strings in the form `flags` chooses.
    [[nodiscard]] virtual HRESULT GetPropList(ULONG flags, PropTagArray& tags) = 0;

    // Opens property `tag` as an object: IID_IStream on a binary or string property, IID_IMessage
    // on PR_ATTACH_DATA_OBJ of an attachment. `flags`: MAPI_MODIFY for writing, MAPI_CREATE to
    // create the property or discard its current value. A missing property without MAPI_CREATE is
    // MAPI_E_NOT_FOUND.
    [[nodiscard]] virtual HRESULT OpenProperty(PropTag tag, const com::IID& iid,
                                               ULONG interface_options, ULONG flags,
                                               com::Ptr<com::IUnknown>& object) = 0;

    // Sets the values; properties that cannot be set are listed in *problems (when given) and
    // leave the call successful. A read-only object fails with MAPI_E_NO_ACCESS.
    [[nodiscard]] virtual HRESULT SetProps(const PropValues& values, PropProblems* problems) = 0;
    // Removes properties by identifier; a missing one is a problem with MAPI_E_NOT_FOUND.
    [[nodiscard]] virtual HRESULT DeleteProps(const PropTagArray& tags, PropProblems* problems) = 0;

    // The names of named properties. On input `tags` lists the properties (their types are
    // ignored); an empty list asks for every mapped name, filtered by *property_set when given,
    // and receives their tags (type PT_UNSPECIFIED). An identifier without a name gets nullopt and
    // the call returns MAPI_W_ERRORS_RETURNED.
    [[nodiscard]] virtual HRESULT GetNamesFromIDs(
        PropTagArray& tags, const com::GUID* property_set, ULONG flags,
        std::vector<std::optional<MAPINAMEID>>& names) = 0;
    // The property tag of each name, with type PT_UNSPECIFIED: OR in the type. With MAPI_CREATE
    // unknown names get new identifiers (from 0x8000, per store); without it they come back as
    // PROP_TAG(PT_ERROR, 0) and the call returns MAPI_W_ERRORS_RETURNED.
    [[nodiscard]] virtual HRESULT GetIDsFromNames(const std::vector<MAPINAMEID>& names, ULONG flags,
                                                  PropTagArray& tags) = 0;
};

inline constexpr const com::IID& IID_IMAPIProp = IMAPIProp::iid;

}  // namespace mapi
