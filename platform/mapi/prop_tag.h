#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/com/mapi_codes.h"

namespace mapi {

using com::HRESULT;
using com::ULONG;
using namespace com::codes;

// A property tag: the property identifier in the high 16 bits, its type in the low 16 bits.
using PropTag = std::uint32_t;
using PropTagArray = std::vector<PropTag>;

inline constexpr ULONG PT_UNSPECIFIED = 0x0000;
inline constexpr ULONG PT_NULL = 0x0001;
inline constexpr ULONG PT_SHORT = 0x0002;
inline constexpr ULONG PT_I2 = PT_SHORT;
inline constexpr ULONG PT_LONG = 0x0003;
inline constexpr ULONG PT_I4 = PT_LONG;
inline constexpr ULONG PT_FLOAT = 0x0004;
inline constexpr ULONG PT_R4 = PT_FLOAT;
inline constexpr ULONG PT_DOUBLE = 0x0005;
inline constexpr ULONG PT_R8 = PT_DOUBLE;
inline constexpr ULONG PT_CURRENCY = 0x0006;
inline constexpr ULONG PT_APPTIME = 0x0007;
inline constexpr ULONG PT_ERROR = 0x000A;
inline constexpr ULONG PT_BOOLEAN = 0x000B;
inline constexpr ULONG PT_OBJECT = 0x000D;
inline constexpr ULONG PT_I8 = 0x0014;
inline constexpr ULONG PT_LONGLONG = PT_I8;
inline constexpr ULONG PT_STRING8 = 0x001E;
inline constexpr ULONG PT_UNICODE = 0x001F;
inline constexpr ULONG PT_SYSTIME = 0x0040;
inline constexpr ULONG PT_CLSID = 0x0048;
inline constexpr ULONG PT_BINARY = 0x0102;

inline constexpr ULONG MV_FLAG = 0x1000;
inline constexpr ULONG PT_MV_SHORT = MV_FLAG | PT_SHORT;
inline constexpr ULONG PT_MV_LONG = MV_FLAG | PT_LONG;
inline constexpr ULONG PT_MV_FLOAT = MV_FLAG | PT_FLOAT;
inline constexpr ULONG PT_MV_DOUBLE = MV_FLAG | PT_DOUBLE;
inline constexpr ULONG PT_MV_CURRENCY = MV_FLAG | PT_CURRENCY;
inline constexpr ULONG PT_MV_APPTIME = MV_FLAG | PT_APPTIME;
inline constexpr ULONG PT_MV_I8 = MV_FLAG | PT_I8;
inline constexpr ULONG PT_MV_STRING8 = MV_FLAG | PT_STRING8;
inline constexpr ULONG PT_MV_UNICODE = MV_FLAG | PT_UNICODE;
inline constexpr ULONG PT_MV_SYSTIME = MV_FLAG | PT_SYSTIME;
inline constexpr ULONG PT_MV_CLSID = MV_FLAG | PT_CLSID;
inline constexpr ULONG PT_MV_BINARY = MV_FLAG | PT_BINARY;

constexpr PropTag PROP_TAG(ULONG type, ULONG id) {
    return (id << 16) | (type & 0xFFFF);
}
constexpr ULONG PROP_TYPE(PropTag tag) {
    return tag & 0xFFFF;
}
constexpr ULONG PROP_ID(PropTag tag) {
    return tag >> 16;
}
constexpr PropTag CHANGE_PROP_TYPE(PropTag tag, ULONG type) {
    return (tag & 0xFFFF0000u) | (type & 0xFFFF);
}
constexpr bool IsMultiValued(ULONG type) {
    return (type & MV_FLAG) != 0;
}

inline constexpr PropTag PR_NULL = PROP_TAG(PT_NULL, 0);

// Identifiers from 0x8000 up are named properties, mapped per store by GetIDsFromNames.
inline constexpr ULONG kFirstNamedPropId = 0x8000;
inline constexpr ULONG kLastNamedPropId = 0xFFFE;

// Whether `type` is one this layer stores (the single- and multi-valued forms above; PT_ERROR,
// PT_NULL, PT_OBJECT and PT_UNSPECIFIED are not stored values).
bool IsStorableType(ULONG type);

}  // namespace mapi
