#include "platform/mapi/pst/prop_rules.h"

#include "platform/mapi/flags.h"
#include "platform/mapi/prop_convert.h"
#include "platform/mapi/pst/errors.h"
#include "platform/mapi/pst/pst_provider.h"

namespace mapi::pst {

bool IsOneOf(PropTag tag, std::initializer_list<PropTag> tags) {
    for (PropTag t : tags) {
        if (PROP_ID(t) == PROP_ID(tag)) return true;
    }
    return false;
}

namespace {

std::size_t ValueBytes(const PropValue& value) {
    if (const auto* text = value.As<std::string>()) return text->size();
    if (const auto* text = value.As<std::u16string>()) return text->size() * 2;
    if (const auto* bytes = value.As<Binary>()) return bytes->size();
    return 0;
}

// Large single values do not travel through GetProps: the caller must stream them.
PropValue WithinGetPropsLimit(PropValue value) {
    if (ValueBytes(value) > kGetPropsValueLimit)
        return ErrorValue(value.tag, MAPI_E_NOT_ENOUGH_MEMORY);
    return value;
}

}  // namespace

HRESULT AnswerGetProps(const ObjectView& view, const PropTagArray* tags, ULONG flags,
                       PropValues& values) {
    values.clear();
    bool errors = false;
    if (tags == nullptr) {
        for (PropTag tag : view.AllTags()) {
            PropTag wanted = ReportedTag(tag, flags);
            values.push_back(WithinGetPropsLimit(ResolveRequest(view.Lookup(tag), wanted, flags)));
            errors |= values.back().IsError();
        }
        return errors ? MAPI_W_ERRORS_RETURNED : S_OK;
    }
    if (tags->empty()) return MAPI_E_INVALID_PARAMETER;
    values.reserve(tags->size());
    for (PropTag tag : *tags) {
        values.push_back(WithinGetPropsLimit(ResolveRequest(view.Lookup(tag), tag, flags)));
        errors |= values.back().IsError();
    }
    return errors ? MAPI_W_ERRORS_RETURNED : S_OK;
}

HRESULT AnswerGetPropList(const ObjectView& view, ULONG flags, PropTagArray& tags) {
    tags.clear();
    for (PropTag tag : view.AllTags())
        tags.push_back(ReportedTag(tag, flags));
    return S_OK;
}

void ApplySetProps(PropertyBag& bag, const PropValues& values, PropProblems* problems,
                   const std::function<bool(PropTag)>& is_computed,
                   const std::function<HRESULT(const PropValue&)>& check) {
    auto problem = [&](std::size_t index, PropTag tag, HRESULT code) {
        if (problems) problems->push_back({static_cast<ULONG>(index), tag, code});
    };
    for (std::size_t i = 0; i < values.size(); ++i) {
        const PropValue& value = values[i];
        ULONG type = PROP_TYPE(value.tag);
        if (type == PT_ERROR || type == PT_NULL) continue;
        if (is_computed && is_computed(value.tag)) {
            problem(i, value.tag, MAPI_E_COMPUTED);
        } else if (!IsStorableType(type) || !ValueMatchesTag(value)) {
            problem(i, value.tag, MAPI_E_INVALID_TYPE);
        } else if (HRESULT refused = check ? check(value) : S_OK; com::Failed(refused)) {
            problem(i, value.tag, refused);
        } else {
            bag.Set(value);
        }
    }
}

void ApplyDeleteProps(PropertyBag& bag, const PropTagArray& tags, PropProblems* problems,
                      const std::function<bool(PropTag)>& is_computed) {
    for (std::size_t i = 0; i < tags.size(); ++i) {
        HRESULT code = S_OK;
        if (is_computed && is_computed(tags[i])) {
            code = MAPI_E_COMPUTED;
        } else if (!bag.Erase(tags[i])) {
            code = MAPI_E_NOT_FOUND;
        }
        if (code != S_OK && problems) problems->push_back({static_cast<ULONG>(i), tags[i], code});
    }
}

HRESULT AnswerGetIDsFromNames(StoreFile& file, bool writable, const std::vector<MAPINAMEID>& names,
                              ULONG flags, PropTagArray& tags) {
    tags.clear();
    if (names.empty()) return MAPI_E_INVALID_PARAMETER;
    for (const auto& name : names) {
        if (name.kind != MNID_ID && name.kind != MNID_STRING) return MAPI_E_INVALID_PARAMETER;
    }
    bool create = (flags & MAPI_CREATE) != 0;
    if (create && !writable) return MAPI_E_NO_ACCESS;
    auto resolve = [&](Database& db) {
        PropTagArray out;
        for (const auto& name : names) {
            ULONG id = create ? file.named().FindOrCreate(db, name) : file.named().Find(db, name);
            out.push_back(id == 0 ? PROP_TAG(PT_ERROR, 0) : PROP_TAG(PT_UNSPECIFIED, id));
        }
        return out;
    };
    if (create) {
        try {
            tags = file.Write(resolve);
        } catch (...) {
            file.named().Invalidate();
            throw;
        }
    } else {
        tags = file.Read(resolve);
    }
    for (PropTag tag : tags) {
        if (PROP_TYPE(tag) == PT_ERROR) return MAPI_W_ERRORS_RETURNED;
    }
    return S_OK;
}

HRESULT AnswerGetNamesFromIDs(StoreFile& file, PropTagArray& tags, const com::GUID* property_set,
                              std::vector<std::optional<MAPINAMEID>>& names) {
    names.clear();
    bool errors = false;
    file.Read([&](Database& db) {
        if (tags.empty()) {
            for (auto& [id, name] : file.named().All(db)) {
                if (property_set && name.guid != *property_set) continue;
                tags.push_back(PROP_TAG(PT_UNSPECIFIED, id));
                names.push_back(name);
            }
            return;
        }
        for (PropTag tag : tags) {
            auto name = file.named().NameOf(db, PROP_ID(tag));
            if (name && property_set && name->guid != *property_set) name.reset();
            errors |= !name.has_value();
            names.push_back(std::move(name));
        }
    });
    return errors ? MAPI_W_ERRORS_RETURNED : S_OK;
}

}  // namespace mapi::pst

namespace mapi::pst {

bool GrantWrite(ULONG flags, bool can_write) {
    if ((flags & MAPI_MODIFY) && !can_write) {
        throw ProviderError(MAPI_E_NO_ACCESS, "the object cannot be changed");
    }
    return can_write && (flags & (MAPI_MODIFY | MAPI_BEST_ACCESS)) != 0;
}

void RequireInterface(com::IUnknown* object, const com::IID* iid) {
    if (iid == nullptr) return;
    void* out = nullptr;
    if (com::Failed(object->QueryInterface(*iid, &out)) || out == nullptr) {
        throw ProviderError(MAPI_E_INTERFACE_NOT_SUPPORTED, "interface not supported");
    }
    static_cast<com::IUnknown*>(out)->Release();
}

}  // namespace mapi::pst
