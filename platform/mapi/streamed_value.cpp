#include "platform/mapi/streamed_value.h"

#include <cstdint>

#include "platform/com/stream.h"

namespace mapi {

HRESULT ReadStreamedValue(IMAPIProp* object, PropTag tag, PropValue& value) {
    if (object == nullptr) return MAPI_E_INVALID_PARAMETER;
    const ULONG type = PROP_TYPE(tag);
    if (type != PT_STRING8 && type != PT_UNICODE && type != PT_BINARY) return MAPI_E_INVALID_TYPE;
    com::Ptr<com::IUnknown> unknown;
    HRESULT hr = object->OpenProperty(tag, com::IID_IStream, 0, 0, unknown);
    if (com::Failed(hr)) return hr;
    auto stream = unknown.As<com::IStream>();
    if (!stream) return MAPI_E_INTERFACE_NOT_SUPPORTED;
    Binary bytes;
    std::uint8_t chunk[16384];
    for (;;) {
        ULONG read = 0;
        hr = stream->Read(chunk, sizeof chunk, &read);
        if (com::Failed(hr)) return hr;
        if (read == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    if (type == PT_BINARY) {
        value = BinaryProp(tag, std::move(bytes));
    } else if (type == PT_STRING8) {
        value = String8Prop(tag, std::string(bytes.begin(), bytes.end()));
    } else {
        std::u16string text(bytes.size() / 2, u'\0');
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        value = UnicodeProp(tag, std::move(text));
    }
    return S_OK;
}

HRESULT ReadLargeValues(IMAPIProp* object, ULONG flags, PropValues& values) {
    PropTagArray types;
    for (PropValue& v : values) {
        if (!v.IsError() || v.Error() != MAPI_E_NOT_ENOUGH_MEMORY) continue;
        if (types.empty()) {
            if (HRESULT hr = object->GetPropList(flags, types); com::Failed(hr)) return hr;
        }
        for (PropTag listed : types) {
            if (PROP_ID(listed) != PROP_ID(v.tag)) continue;
            if (HRESULT hr = ReadStreamedValue(object, listed, v); com::Failed(hr)) return hr;
            break;
        }
    }
    return S_OK;
}

}  // namespace mapi
