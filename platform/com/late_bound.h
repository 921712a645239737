#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"

namespace com {

// The outcome of a late-bound call: the HRESULT and, on success, the result value.
struct [[nodiscard]] LateResult {
    HRESULT hr = E_FAIL;
    Variant value;

    bool ok() const { return Succeeded(hr); }
    // The result as an object; empty when the call failed or returned no object.
    Ptr<IDispatch> Object() const;
};

// Calls by member name, as a script would write `obj.Name`, `obj.Name = v` and `obj.Name(a, b)`.
// A null object gives E_POINTER; an unknown name DISP_E_UNKNOWNNAME. Parameters are passed by
// reference: after the call `params` holds what the callee wrote into them.
LateResult GetProperty(IDispatch* object, std::string_view name, std::vector<Variant> params = {});
HRESULT PutProperty(IDispatch* object, std::string_view name, Variant value,
                    std::vector<Variant> params = {});
LateResult CallMethod(IDispatch* object, std::string_view name, std::vector<Variant>& params);
LateResult CallMethod(IDispatch* object, std::string_view name,
                      std::initializer_list<Variant> params = {});

// Follows a dotted path of parameterless property gets ("Session.Folders"); the first failing
// step's HRESULT is returned.
LateResult GetPath(IDispatch* object, std::string_view path);

// True when `object` has a member called `name` (GetIDsOfNames succeeds).
bool HasMember(IDispatch* object, std::string_view name);

}  // namespace com
