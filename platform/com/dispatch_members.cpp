#include "platform/com/dispatch_members.h"

#include <algorithm>

namespace com {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

// Left out: past the end, or passed as automation passes an omitted optional parameter. Empty is
// a value, coerced like any other.
bool Missing(std::span<Variant> params, std::size_t index) {
    return index >= params.size() || params[index].IsMissing();
}

}  // namespace

DispatchMembers::Member& DispatchMembers::Add(std::string name, DISPID id) {
    if (id == 0) id = next_;
    next_ = std::max(next_, id + 1);
    members_.push_back(Member{std::move(name), id, {}, {}, {}});
    return members_.back();
}

DispatchMembers& DispatchMembers::Property(std::string name, Getter get, Setter put, DISPID id) {
    Member& member = Add(std::move(name), id);
    member.get = std::move(get);
    member.put = std::move(put);
    return *this;
}

DispatchMembers& DispatchMembers::Method(std::string name, Caller call, DISPID id) {
    Add(std::move(name), id).call = std::move(call);
    return *this;
}

HRESULT DispatchMembers::Find(std::string_view name, DISPID* id) const {
    if (id == nullptr) return E_POINTER;
    *id = DISPID_UNKNOWN;
    for (const Member& member : members_) {
        if (EqualsNoCase(member.name, name)) {
            *id = member.id;
            return S_OK;
        }
    }
    return DISP_E_UNKNOWNNAME;
}

HRESULT DispatchMembers::Invoke(DISPID id, WORD flags, std::span<Variant> params,
                                Variant* result) const {
    auto it = std::find_if(members_.begin(), members_.end(),
                           [id](const Member& member) { return member.id == id; });
    if (it == members_.end()) return DISP_E_MEMBERNOTFOUND;
    Variant scratch;
    Variant& out = result ? *result : scratch;
    out = Variant();
    if ((flags & DISPATCH_PROPERTYPUT) != 0) {
        if (!it->put) return DISP_E_MEMBERNOTFOUND;
        if (params.empty()) return DISP_E_BADPARAMCOUNT;
        return it->put(params.first(params.size() - 1), params.back());
    }
    if ((flags & DISPATCH_METHOD) != 0 && it->call) return it->call(params, out);
    if ((flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) != 0 && it->get)
        return it->get(params, out);
    return DISP_E_MEMBERNOTFOUND;
}

std::optional<std::string> StringParam(std::span<Variant> params, std::size_t index) {
    if (Missing(params, index)) return std::nullopt;
    return params[index].ToString();
}

std::optional<std::int32_t> Int32Param(std::span<Variant> params, std::size_t index) {
    if (Missing(params, index)) return std::nullopt;
    return params[index].ToInt32();
}

std::optional<bool> BoolParam(std::span<Variant> params, std::size_t index) {
    if (Missing(params, index)) return std::nullopt;
    return params[index].ToBool();
}

}  // namespace com
