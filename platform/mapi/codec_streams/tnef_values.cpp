#include "platform/mapi/codec_streams/tnef_values.h"

#include <type_traits>

#include "platform/mapi/codepage.h"

namespace mapi::codec_streams {
namespace {

tnef::Guid ToTnefGuid(const com::GUID& guid) {
    return tnef::Guid{com::GuidToBytes(guid)};
}

com::GUID ToStoreGuid(const tnef::Guid& guid) {
    return com::GuidFromBytes(std::span<const std::uint8_t, 16>(guid.bytes));
}

bool FitsCp1252(const std::u16string& text) {
    return Cp1252ToUtf16(Utf16ToCp1252(text)) == text;
}

template <class From, class To, class Convert>
std::vector<To> Map(const std::vector<From>& values, Convert convert) {
    std::vector<To> out;
    out.reserve(values.size());
    for (const From& v : values)
        out.push_back(convert(v));
    return out;
}

// The codec's form of each store representation; the caller fixes the type.
struct ToTnef {
    std::optional<tnef::Value> operator()(const FILETIME& v) const {
        return static_cast<std::int64_t>(v.Ticks());
    }
    std::optional<tnef::Value> operator()(const std::vector<FILETIME>& v) const {
        return Map<FILETIME, std::int64_t>(
            v, [](const FILETIME& t) { return static_cast<std::int64_t>(t.Ticks()); });
    }
    std::optional<tnef::Value> operator()(const com::GUID& v) const { return ToTnefGuid(v); }
    std::optional<tnef::Value> operator()(const std::vector<com::GUID>& v) const {
        return Map<com::GUID, tnef::Guid>(v, ToTnefGuid);
    }
    std::optional<tnef::Value> operator()(std::monostate) const { return std::nullopt; }
    std::optional<tnef::Value> operator()(const PropError&) const { return std::nullopt; }
    std::optional<tnef::Value> operator()(const ObjectValue&) const { return std::nullopt; }
    // Numbers, text and binaries share their representation.
    template <class T>
    std::optional<tnef::Value> operator()(const T& v) const {
        return tnef::Value(v);
    }
};

struct ToStore {
    ULONG type;

    std::optional<Value> operator()(std::int64_t v) const {
        if (type == PT_SYSTIME) return FILETIME::FromTicks(static_cast<std::uint64_t>(v));
        return v;
    }
    std::optional<Value> operator()(const std::vector<std::int64_t>& v) const {
        if (type != PT_MV_SYSTIME) return v;
        return Map<std::int64_t, FILETIME>(
            v, [](std::int64_t t) { return FILETIME::FromTicks(static_cast<std::uint64_t>(t)); });
    }
    std::optional<Value> operator()(const tnef::Guid& v) const { return ToStoreGuid(v); }
    std::optional<Value> operator()(const std::vector<tnef::Guid>& v) const {
        return Map<tnef::Guid, com::GUID>(v, ToStoreGuid);
    }
    std::optional<Value> operator()(std::monostate) const { return std::nullopt; }
    std::optional<Value> operator()(const tnef::ObjectValue&) const { return std::nullopt; }
    template <class T>
    std::optional<Value> operator()(const T& v) const {
        return Value(v);
    }
};

}  // namespace

std::optional<tnef::Property> ToTnefProperty(const PropValue& value) {
    ULONG type = PROP_TYPE(value.tag);
    if (type == PT_ERROR || type == PT_NULL || type == PT_OBJECT) return std::nullopt;
    if (!ValueMatchesTag(value)) return std::nullopt;
    if (const auto* text = value.As<std::u16string>(); text && FitsCp1252(*text)) {
        return tnef::MakeProperty(CHANGE_PROP_TYPE(value.tag, PT_STRING8), Utf16ToCp1252(*text));
    }
    if (const auto* texts = value.As<std::vector<std::u16string>>()) {
        bool fits = true;
        for (const auto& text : *texts)
            fits = fits && FitsCp1252(text);
        if (fits) {
            return tnef::MakeProperty(CHANGE_PROP_TYPE(value.tag, PT_MV_STRING8),
                                      Map<std::u16string, std::string>(*texts, Utf16ToCp1252));
        }
    }
    auto converted = std::visit(ToTnef{}, value.value);
    if (!converted) return std::nullopt;
    return tnef::MakeProperty(value.tag, std::move(*converted));
}

std::optional<PropValue> ToStoreValue(const tnef::Property& property, PropTag tag) {
    ULONG type = PROP_TYPE(tag);
    if (type == PT_ERROR || type == PT_NULL || type == PT_OBJECT || !IsStorableType(type)) {
        return std::nullopt;
    }
    auto converted = std::visit(ToStore{type}, property.value);
    if (!converted) return std::nullopt;
    PropValue value{tag, std::move(*converted)};
    if (!ValueMatchesTag(value)) return std::nullopt;
    return value;
}

tnef::PropName ToTnefName(const MAPINAMEID& name) {
    tnef::PropName out{ToTnefGuid(name.guid), std::uint32_t{0}};
    if (name.kind == MNID_STRING) {
        out.name = name.name;
    } else {
        out.name = static_cast<std::uint32_t>(name.id);
    }
    return out;
}

MAPINAMEID ToStoreName(const tnef::PropName& name) {
    com::GUID guid = ToStoreGuid(name.guid);
    if (const auto* text = std::get_if<std::u16string>(&name.name)) return NamedString(guid, *text);
    return NamedId(guid, static_cast<std::int32_t>(std::get<std::uint32_t>(name.name)));
}

}  // namespace mapi::codec_streams
