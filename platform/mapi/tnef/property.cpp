#include "platform/mapi/tnef/property.h"

#include <algorithm>
#include <cstdio>

namespace mapi::tnef {

std::string Guid::ToString() const {
    char text[40];
    const auto& b = bytes;
    std::snprintf(text, sizeof text,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3],
                  b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

Property MakeProperty(std::uint32_t tag, Value value) {
    Property p;
    p.id = static_cast<std::uint16_t>(tag >> 16);
    p.type = static_cast<std::uint16_t>(tag);
    p.value = std::move(value);
    return p;
}

Property MakeNamedProperty(PropName name, std::uint16_t type, Value value) {
    Property p;
    p.id = 0x8000;
    p.type = type;
    p.name = std::move(name);
    p.value = std::move(value);
    return p;
}

bool ValueFitsType(std::uint16_t type, const Value& value) {
    const bool multi = type & kMultiValued;
    switch (static_cast<PropType>(type & ~kMultiValued)) {
        case PropType::kNull:
        case PropType::kUnspecified:
            return !multi && std::holds_alternative<std::monostate>(value);
        case PropType::kShort:
            return multi ? std::holds_alternative<std::vector<std::int16_t>>(value)
                         : std::holds_alternative<std::int16_t>(value);
        case PropType::kLong:
        case PropType::kError:
            return multi ? std::holds_alternative<std::vector<std::int32_t>>(value)
                         : std::holds_alternative<std::int32_t>(value);
        case PropType::kFloat:
            return multi ? std::holds_alternative<std::vector<float>>(value)
                         : std::holds_alternative<float>(value);
        case PropType::kDouble:
        case PropType::kAppTime:
            return multi ? std::holds_alternative<std::vector<double>>(value)
                         : std::holds_alternative<double>(value);
        case PropType::kBoolean:
            return !multi && std::holds_alternative<bool>(value);
        case PropType::kI8:
        case PropType::kCurrency:
        case PropType::kSysTime:
            return multi ? std::holds_alternative<std::vector<std::int64_t>>(value)
                         : std::holds_alternative<std::int64_t>(value);
        case PropType::kString8:
            return multi ? std::holds_alternative<std::vector<std::string>>(value)
                         : std::holds_alternative<std::string>(value);
        case PropType::kUnicode:
            return multi ? std::holds_alternative<std::vector<std::u16string>>(value)
                         : std::holds_alternative<std::u16string>(value);
        case PropType::kClsid:
            return multi ? std::holds_alternative<std::vector<Guid>>(value)
                         : std::holds_alternative<Guid>(value);
        case PropType::kBinary:
        case PropType::kServerId:
        case PropType::kRestriction:
        case PropType::kRuleActions:
            return multi ? std::holds_alternative<std::vector<Bytes>>(value)
                         : std::holds_alternative<Bytes>(value);
        case PropType::kObject:
            return !multi && std::holds_alternative<ObjectValue>(value);
    }
    return false;
}

const Property* FindProperty(const std::vector<Property>& props, std::uint16_t id) {
    auto it =
        std::find_if(props.begin(), props.end(), [id](const Property& p) { return p.id == id; });
    return it == props.end() ? nullptr : &*it;
}

Property* FindProperty(std::vector<Property>& props, std::uint16_t id) {
    auto it =
        std::find_if(props.begin(), props.end(), [id](const Property& p) { return p.id == id; });
    return it == props.end() ? nullptr : &*it;
}

const Property* FindNamedProperty(const std::vector<Property>& props, const PropName& name) {
    auto it = std::find_if(props.begin(), props.end(),
                           [&](const Property& p) { return p.name && *p.name == name; });
    return it == props.end() ? nullptr : &*it;
}

}  // namespace mapi::tnef
