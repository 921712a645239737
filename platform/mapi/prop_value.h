#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

#include "platform/com/guid.h"
#include "platform/mapi/filetime.h"
#include "platform/mapi/prop_tag.h"

namespace mapi {

using Binary = std::vector<std::uint8_t>;
using EntryList = std::vector<Binary>;

// The value of a PT_ERROR property: why the property could not be returned.
struct PropError {
    HRESULT scode = MAPI_E_NOT_FOUND;
    friend bool operator==(const PropError&, const PropError&) = default;
};

// The value of a PT_OBJECT property: it says an object is there, to be opened with OpenProperty.
struct ObjectValue {
    friend bool operator==(const ObjectValue&, const ObjectValue&) = default;
};

// The C++ representation of every property type. The alternative follows from the tag's type:
//   PT_NULL, PT_UNSPECIFIED  monostate          PT_SHORT             int16_t
//   PT_LONG                  int32_t            PT_FLOAT             float
//   PT_DOUBLE, PT_APPTIME    double             PT_BOOLEAN           bool
//   PT_I8, PT_CURRENCY       int64_t            PT_SYSTIME           FILETIME
//   PT_CLSID                 com::GUID          PT_STRING8           std::string (Windows-1252)
//   PT_UNICODE               std::u16string     PT_BINARY            Binary
//   PT_ERROR                 PropError          PT_OBJECT            ObjectValue
// and std::vector of the single-valued representation for each PT_MV_ type.
using Value =
    std::variant<std::monostate, std::int16_t, std::int32_t, float, double, bool, std::int64_t,
                 FILETIME, com::GUID, std::string, std::u16string, Binary, PropError, ObjectValue,
                 std::vector<std::int16_t>, std::vector<std::int32_t>, std::vector<float>,
                 std::vector<double>, std::vector<std::int64_t>, std::vector<FILETIME>,
                 std::vector<com::GUID>, std::vector<std::string>, std::vector<std::u16string>,
                 std::vector<Binary>>;

// One property: its tag and its value. A value whose alternative does not match the tag's type is
// refused by SetProps.
struct PropValue {
    PropTag tag = PR_NULL;
    Value value;

    bool IsError() const { return PROP_TYPE(tag) == PT_ERROR; }
    // The error code of a PT_ERROR value, S_OK for any other value.
    HRESULT Error() const;

    // The value as T, or nullptr when it holds another representation.
    template <class T>
    const T* As() const {
        return std::get_if<T>(&value);
    }

    friend bool operator==(const PropValue&, const PropValue&) = default;
};

using PropValues = std::vector<PropValue>;

// The PT_ERROR value reporting `scode` for the property identifier of `tag`.
PropValue ErrorValue(PropTag tag, HRESULT scode);

// Whether the value's representation is the one the tag's type asks for.
bool ValueMatchesTag(const PropValue& value);

// A readable form for logs and test failures: "0x0037001E=\"Hello\"",
// "0x0FFF000A=MAPI_E_NOT_FOUND".
std::string ToString(const PropValue& value);
std::ostream& operator<<(std::ostream& out, const PropValue& value);

// The property of `values` with `tag`'s identifier whose type equals `tag`'s type; nullptr when
// there is none (for instance when it came back as PT_ERROR).
const PropValue* FindProp(const PropValues& values, PropTag tag);

}  // namespace mapi

namespace mapi {

// Typed constructors that keep the value's representation in step with the tag's type.
inline PropValue ShortProp(PropTag tag, std::int16_t v) {
    return {tag, v};
}
inline PropValue LongProp(PropTag tag, std::int32_t v) {
    return {tag, v};
}
inline PropValue BoolProp(PropTag tag, bool v) {
    return {tag, v};
}
inline PropValue DoubleProp(PropTag tag, double v) {
    return {tag, v};
}
inline PropValue I8Prop(PropTag tag, std::int64_t v) {
    return {tag, v};
}
inline PropValue TimeProp(PropTag tag, FILETIME v) {
    return {tag, v};
}
inline PropValue GuidProp(PropTag tag, const com::GUID& v) {
    return {tag, v};
}
inline PropValue String8Prop(PropTag tag, std::string v) {
    return {tag, std::move(v)};
}
inline PropValue UnicodeProp(PropTag tag, std::u16string v) {
    return {tag, std::move(v)};
}
inline PropValue BinaryProp(PropTag tag, Binary v) {
    return {tag, std::move(v)};
}

}  // namespace mapi
