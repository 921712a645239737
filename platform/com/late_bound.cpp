#include "platform/com/late_bound.h"

namespace com {
namespace {

LateResult Invoke(IDispatch* object, std::string_view name, WORD flags,
                  std::vector<Variant>& params) {
    LateResult out;
    if (object == nullptr) {
        out.hr = E_POINTER;
        return out;
    }
    DISPID id = DISPID_UNKNOWN;
    out.hr = object->GetIDsOfNames(name, &id);
    if (Failed(out.hr)) return out;
    out.hr = object->Invoke(id, flags, params, &out.value);
    if (Failed(out.hr)) out.value = Variant();
    return out;
}

}  // namespace

Ptr<IDispatch> LateResult::Object() const {
    if (!ok()) return {};
    return value.ToDispatch().value_or(nullptr);
}

LateResult GetProperty(IDispatch* object, std::string_view name, std::vector<Variant> params) {
    return Invoke(object, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, params);
}

HRESULT PutProperty(IDispatch* object, std::string_view name, Variant value,
                    std::vector<Variant> params) {
    params.push_back(std::move(value));
    return Invoke(object, name, DISPATCH_PROPERTYPUT, params).hr;
}

LateResult CallMethod(IDispatch* object, std::string_view name, std::vector<Variant>& params) {
    return Invoke(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, params);
}

LateResult CallMethod(IDispatch* object, std::string_view name,
                      std::initializer_list<Variant> params) {
    std::vector<Variant> copy(params);
    return CallMethod(object, name, copy);
}

LateResult GetPath(IDispatch* object, std::string_view path) {
    LateResult current;
    current.hr = S_OK;
    current.value = Variant(Ptr<IDispatch>(object));
    while (!path.empty()) {
        auto dot = path.find('.');
        std::string_view step = path.substr(0, dot);
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
        Ptr<IDispatch> next = current.Object();
        if (!next) {
            current.hr = E_POINTER;
            current.value = Variant();
            return current;
        }
        current = GetProperty(next.get(), step);
        if (!current.ok()) return current;
    }
    return current;
}

bool HasMember(IDispatch* object, std::string_view name) {
    if (object == nullptr) return false;
    DISPID id = DISPID_UNKNOWN;
    return Succeeded(object->GetIDsOfNames(name, &id));
}

}  // namespace com
