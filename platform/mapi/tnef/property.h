#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace mapi::tnef {

using Bytes = std::vector<std::uint8_t>;

// MAPI property types as they appear in the low word of a property tag.
enum class PropType : std::uint16_t {
    kUnspecified = 0x0000,
    kNull = 0x0001,
    kShort = 0x0002,
    kLong = 0x0003,
    kFloat = 0x0004,
    kDouble = 0x0005,
    kCurrency = 0x0006,
    kAppTime = 0x0007,
    kError = 0x000A,
    kBoolean = 0x000B,
    kObject = 0x000D,
    kI8 = 0x0014,
    kString8 = 0x001E,
    kUnicode = 0x001F,
    kSysTime = 0x0040,
    kClsid = 0x0048,
    kServerId = 0x00FB,
    kRestriction = 0x00FD,
    kRuleActions = 0x00FE,
    kBinary = 0x0102,
};
inline constexpr std::uint16_t kMultiValued = 0x1000;

// A GUID in its wire layout (first three fields little-endian).
struct Guid {
    std::array<std::uint8_t, 16> bytes{};

    // From the usual textual fields {d1-d2-d3-d4[0..1]-d4[2..7]}.
    static constexpr Guid Make(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3,
                               std::array<std::uint8_t, 8> d4) {
        Guid g;
        for (int i = 0; i < 4; ++i)
            g.bytes[i] = static_cast<std::uint8_t>(d1 >> (8 * i));
        for (int i = 0; i < 2; ++i)
            g.bytes[4 + i] = static_cast<std::uint8_t>(d2 >> (8 * i));
        for (int i = 0; i < 2; ++i)
            g.bytes[6 + i] = static_cast<std::uint8_t>(d3 >> (8 * i));
        for (int i = 0; i < 8; ++i)
            g.bytes[8 + i] = d4[i];
        return g;
    }

    // "{00020329-0000-0000-C000-000000000046}"
    std::string ToString() const;

    bool operator==(const Guid&) const = default;
    auto operator<=>(const Guid&) const = default;
};

// The name of a named property: its property set and either a numeric id or a string.
struct PropName {
    Guid guid;
    std::variant<std::uint32_t, std::u16string> name;

    bool operator==(const PropName&) const = default;
};

// A PT_OBJECT value: the interface it was stored as and its serialised data. Embedded messages
// are not kept here but as Attachment::embedded.
struct ObjectValue {
    Guid iid;
    Bytes data;

    bool operator==(const ObjectValue&) const = default;
};

// One property value. The C++ type follows the property type: PT_SHORT int16_t; PT_LONG and
// PT_ERROR int32_t; PT_FLOAT float; PT_DOUBLE and PT_APPTIME double; PT_BOOLEAN bool; PT_I8,
// PT_CURRENCY and PT_SYSTIME (a FILETIME) int64_t; PT_STRING8 std::string (8-bit text of the
// stream's code page); PT_UNICODE std::u16string; PT_CLSID Guid; PT_BINARY and the other
// counted binary types Bytes; PT_OBJECT ObjectValue; PT_NULL std::monostate; the multi-valued
// forms a vector of the single type.
using Value = std::variant<std::monostate, std::int16_t, std::int32_t, float, double, bool,
                           std::int64_t, std::string, std::u16string, Guid, Bytes, ObjectValue,
                           std::vector<std::int16_t>, std::vector<std::int32_t>, std::vector<float>,
                           std::vector<double>, std::vector<std::int64_t>, std::vector<std::string>,
                           std::vector<std::u16string>, std::vector<Guid>, std::vector<Bytes>>;

// One MAPI property: tag (id and type), the name of a named property (ids from 0x8000), value.
struct Property {
    std::uint16_t id = 0;
    std::uint16_t type = 0;
    std::optional<PropName> name;
    Value value;

    std::uint32_t tag() const { return std::uint32_t{id} << 16 | type; }
    bool named() const { return id >= 0x8000; }

    bool operator==(const Property&) const = default;
};

// A property with the given tag (id in the high word, type in the low word) and value.
Property MakeProperty(std::uint32_t tag, Value value);

// A named property with the given name, type and value; its id is assigned when encoding.
Property MakeNamedProperty(PropName name, std::uint16_t type, Value value);

// Whether `value` holds the C++ type that `type` calls for.
bool ValueFitsType(std::uint16_t type, const Value& value);

// The first property with the given id (any type), or null.
const Property* FindProperty(const std::vector<Property>& props, std::uint16_t id);
Property* FindProperty(std::vector<Property>& props, std::uint16_t id);

// The first named property with the given name, or null.
const Property* FindNamedProperty(const std::vector<Property>& props, const PropName& name);

}  // namespace mapi::tnef
