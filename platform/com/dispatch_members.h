#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/object.h"

namespace com {

// The member table behind an IDispatch implementation: each member has a name, a DISPID and up
// to three ways of being called. Objects build their table once in their constructor.
class DispatchMembers {
public:
    // params are the call's parameters (indexes of an indexed property); `result` starts Empty.
    using Getter = std::function<HRESULT(std::span<Variant> params, Variant& result)>;
    // params exclude the assigned value, which is `value`.
    using Setter = std::function<HRESULT(std::span<Variant> params, const Variant& value)>;
    using Caller = std::function<HRESULT(std::span<Variant> params, Variant& result)>;

    // Adds a property; a read-only property has no setter. `id` 0 picks the next free DISPID.
    DispatchMembers& Property(std::string name, Getter get, Setter put = {}, DISPID id = 0);
    DispatchMembers& Method(std::string name, Caller call, DISPID id = 0);

    // DISP_E_UNKNOWNNAME for a name not in the table (ASCII case-insensitive).
    [[nodiscard]] HRESULT Find(std::string_view name, DISPID* id) const;
    // Dispatches as IDispatch::Invoke describes; a method call of a property (what
    // `obj.Item(1)` sends) reads the property.
    [[nodiscard]] HRESULT Invoke(DISPID id, WORD flags, std::span<Variant> params,
                                 Variant* result) const;

private:
    struct Member {
        std::string name;
        DISPID id = 0;
        Getter get;
        Setter put;
        Caller call;
    };
    Member& Add(std::string name, DISPID id);

    std::vector<Member> members_;
    DISPID next_ = 1;
};

// An IDispatch implementation over a DispatchMembers table: derive from DispatchObject<I...>
// (the first interface being IDispatch or one derived from it) and fill members() in the
// constructor.
template <class... I>
class DispatchObject : public Object<I...> {
public:
    HRESULT GetIDsOfNames(std::string_view name, DISPID* id) override {
        return members_.Find(name, id);
    }
    HRESULT Invoke(DISPID id, WORD flags, std::span<Variant> params, Variant* result) override {
        return members_.Invoke(id, flags, params, result);
    }

protected:
    DispatchMembers& members() { return members_; }

private:
    DispatchMembers members_;
};

// Parameter helpers for member implementations: the parameter at `index` converted, nullopt when
// it is missing (index past the end, or Variant::Missing()) or cannot be converted. Empty converts
// as automation converts it (0, "", false).
std::optional<std::string> StringParam(std::span<Variant> params, std::size_t index);
std::optional<std::int32_t> Int32Param(std::span<Variant> params, std::size_t index);
std::optional<bool> BoolParam(std::span<Variant> params, std::size_t index);

}  // namespace com
