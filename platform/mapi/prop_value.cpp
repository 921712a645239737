#include "platform/mapi/prop_value.h"

#include <cstdio>
#include <ostream>
#include <type_traits>

#include "platform/mapi/codepage.h"

namespace mapi {
namespace {

// The variant index that each storable base type uses, or -1.
int IndexForType(ULONG type) {
    switch (type) {
        case PT_NULL:
            return 0;
        case PT_SHORT:
            return 1;
        case PT_LONG:
            return 2;
        case PT_FLOAT:
            return 3;
        case PT_DOUBLE:
        case PT_APPTIME:
            return 4;
        case PT_BOOLEAN:
            return 5;
        case PT_I8:
        case PT_CURRENCY:
            return 6;
        case PT_SYSTIME:
            return 7;
        case PT_CLSID:
            return 8;
        case PT_STRING8:
            return 9;
        case PT_UNICODE:
            return 10;
        case PT_BINARY:
            return 11;
        case PT_ERROR:
            return 12;
        case PT_OBJECT:
            return 13;
        case PT_MV_SHORT:
            return 14;
        case PT_MV_LONG:
            return 15;
        case PT_MV_FLOAT:
            return 16;
        case PT_MV_DOUBLE:
        case PT_MV_APPTIME:
            return 17;
        case PT_MV_I8:
        case PT_MV_CURRENCY:
            return 18;
        case PT_MV_SYSTIME:
            return 19;
        case PT_MV_CLSID:
            return 20;
        case PT_MV_STRING8:
            return 21;
        case PT_MV_UNICODE:
            return 22;
        case PT_MV_BINARY:
            return 23;
        default:
            return -1;
    }
}

std::string Hex(const Binary& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (auto b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

std::string Quoted(const std::string& utf8) {
    return "\"" + utf8 + "\"";
}

struct Printer {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(std::int16_t v) const { return std::to_string(v); }
    std::string operator()(std::int32_t v) const { return std::to_string(v); }
    std::string operator()(float v) const { return std::to_string(v); }
    std::string operator()(double v) const { return std::to_string(v); }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(const FILETIME& v) const { return "ft:" + std::to_string(v.Ticks()); }
    std::string operator()(const com::GUID& v) const { return com::FormatGuid(v); }
    std::string operator()(const std::string& v) const { return Quoted(Cp1252ToUtf8(v)); }
    std::string operator()(const std::u16string& v) const { return "L" + Quoted(Utf16ToUtf8(v)); }
    std::string operator()(const Binary& v) const { return "<" + Hex(v) + ">"; }
    std::string operator()(const PropError& v) const { return com::HResultName(v.scode); }
    std::string operator()(const ObjectValue&) const { return "object"; }
    template <class T>
    std::string operator()(const std::vector<T>& values) const {
        std::string text = "[";
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) text += ", ";
            text += (*this)(values[i]);
        }
        return text + "]";
    }
};

static_assert(std::is_same_v<std::variant_alternative_t<13, Value>, ObjectValue>);
static_assert(std::is_same_v<std::variant_alternative_t<23, Value>, std::vector<Binary>>);

}  // namespace

bool IsStorableType(ULONG type) {
    switch (type) {
        case PT_NULL:
        case PT_UNSPECIFIED:
        case PT_ERROR:
        case PT_OBJECT:
            return false;
        default:
            return IndexForType(type) >= 0;
    }
}

HRESULT PropValue::Error() const {
    if (!IsError()) return S_OK;
    const auto* error = As<PropError>();
    return error ? error->scode : MAPI_E_CALL_FAILED;
}

PropValue ErrorValue(PropTag tag, HRESULT scode) {
    return {CHANGE_PROP_TYPE(tag, PT_ERROR), PropError{scode}};
}

bool ValueMatchesTag(const PropValue& value) {
    ULONG type = PROP_TYPE(value.tag);
    if (type == PT_UNSPECIFIED) return false;
    int index = IndexForType(type);
    return index >= 0 && static_cast<std::size_t>(index) == value.value.index();
}

std::string ToString(const PropValue& value) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "0x%08X=", static_cast<unsigned>(value.tag));
    return tag + std::visit(Printer{}, value.value);
}

std::ostream& operator<<(std::ostream& out, const PropValue& value) {
    return out << ToString(value);
}

const PropValue* FindProp(const PropValues& values, PropTag tag) {
    for (const auto& value : values) {
        if (value.tag == tag) return &value;
    }
    return nullptr;
}

}  // namespace mapi
