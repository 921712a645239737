#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/com/hresult.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace com {

using DISPID = std::int32_t;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;

// Invoke flags, with the Windows values.
using WORD = std::uint16_t;
inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;  // assigning an object (`Set obj.X = y`)

namespace codes {
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = Code(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = Code(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = Code(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = Code(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = Code(0x80020006u);
inline constexpr HRESULT DISP_E_EXCEPTION = Code(0x80020009u);
inline constexpr HRESULT DISP_E_BADINDEX = Code(0x8002000Bu);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = Code(0x8002000Eu);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = Code(0x8002000Fu);
}  // namespace codes

// Automation resolved by member name. Unlike Windows, parameters come in declaration order
// (params[0] is the first declared parameter). An optional parameter is left out by passing
// fewer parameters or, before a later one, Variant::Missing() (VT_ERROR DISP_E_PARAMNOTFOUND, as
// automation passes it); Empty is a value. Parameters are passed by reference: a callee may write
// into them and the caller sees the new values, which is how events hand back in/out flags.
class IDispatch : public IUnknown {
public:
    using Base = IUnknown;
    static constexpr IID iid{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    // The DISPID of member `name` (ASCII letters compare case-insensitively); DISP_E_UNKNOWNNAME
    // when the object has no such member, so callers can ask "does this object answer to X".
    [[nodiscard]] virtual HRESULT GetIDsOfNames(std::string_view name, DISPID* id) = 0;

    // Calls member `id` as a method, property get or property put (`flags`). For a put the new
    // value is the last parameter. `result` may be null when the caller wants none.
    // DISP_E_MEMBERNOTFOUND for an unknown id or a kind of call the member does not support,
    // DISP_E_BADPARAMCOUNT / DISP_E_TYPEMISMATCH for unfit parameters.
    [[nodiscard]] virtual HRESULT Invoke(DISPID id, WORD flags, std::span<Variant> params,
                                         Variant* result) = 0;
};

}  // namespace com
