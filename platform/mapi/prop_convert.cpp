#include "platform/mapi/prop_convert.h"

#include "platform/mapi/codepage.h"
#include "platform/mapi/flags.h"

namespace mapi {
namespace {

bool IsStringType(ULONG type) {
    ULONG base = type & ~MV_FLAG;
    return base == PT_STRING8 || base == PT_UNICODE;
}

}  // namespace

std::optional<PropValue> ConvertString(const PropValue& value, ULONG type) {
    ULONG from = PROP_TYPE(value.tag);
    if (!IsStringType(from) || !IsStringType(type) || IsMultiValued(from) != IsMultiValued(type)) {
        return std::nullopt;
    }
    PropTag tag = CHANGE_PROP_TYPE(value.tag, type);
    if (from == type) return PropValue{tag, value.value};
    switch (type) {
        case PT_STRING8:
            if (const auto* text = value.As<std::u16string>()) {
                return PropValue{tag, Utf16ToCp1252(*text)};
            }
            break;
        case PT_UNICODE:
            if (const auto* text = value.As<std::string>()) {
                return PropValue{tag, Cp1252ToUtf16(*text)};
            }
            break;
        case PT_MV_STRING8:
            if (const auto* texts = value.As<std::vector<std::u16string>>()) {
                std::vector<std::string> out;
                out.reserve(texts->size());
                for (const auto& text : *texts)
                    out.push_back(Utf16ToCp1252(text));
                return PropValue{tag, std::move(out)};
            }
            break;
        case PT_MV_UNICODE:
            if (const auto* texts = value.As<std::vector<std::string>>()) {
                std::vector<std::u16string> out;
                out.reserve(texts->size());
                for (const auto& text : *texts)
                    out.push_back(Cp1252ToUtf16(text));
                return PropValue{tag, std::move(out)};
            }
            break;
    }
    return std::nullopt;
}

PropTag ReportedTag(PropTag stored, ULONG flags) {
    ULONG type = PROP_TYPE(stored);
    if (!IsStringType(type)) return stored;
    ULONG base = (flags & MAPI_UNICODE) ? PT_UNICODE : PT_STRING8;
    return CHANGE_PROP_TYPE(stored, base | (type & MV_FLAG));
}

PropValue ResolveRequest(const PropValue* stored, PropTag requested, ULONG flags) {
    if (stored == nullptr) return ErrorValue(requested, MAPI_E_NOT_FOUND);
    ULONG want = PROP_TYPE(requested);
    if (want == PT_UNSPECIFIED) want = PROP_TYPE(ReportedTag(stored->tag, flags));
    ULONG have = PROP_TYPE(stored->tag);
    if (want == have) return *stored;
    if (auto converted = ConvertString(*stored, want)) return *std::move(converted);
    return ErrorValue(requested, MAPI_E_NOT_FOUND);
}

PropValue ResolveRequest(std::optional<PropValue>&& stored, PropTag requested, ULONG flags) {
    if (!stored) return ErrorValue(requested, MAPI_E_NOT_FOUND);
    ULONG want = PROP_TYPE(requested);
    if (want == PT_UNSPECIFIED || want == PROP_TYPE(stored->tag)) {
        if (want == PT_UNSPECIFIED) want = PROP_TYPE(ReportedTag(stored->tag, flags));
        if (want == PROP_TYPE(stored->tag)) return std::move(*stored);
    }
    return ResolveRequest(&*stored, requested, flags);
}

}  // namespace mapi
