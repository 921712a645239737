#include "platform/mapi/pst/prop_stream.h"

#include "platform/com/byte_buffer_stream.h"

namespace mapi::pst {
namespace {

class PropertyStream final : public com::ByteBufferStream {
public:
    PropertyStream(Binary initial, bool writable, std::function<HRESULT(const Binary&)> commit)
        : ByteBufferStream(initial, writable),
          committed_(std::move(initial)),
          commit_(std::move(commit)) {}

    HRESULT Commit(ULONG) override {
        if (!writable()) return S_OK;
        HRESULT hr = commit_(data());
        if (com::Failed(hr)) return hr == MAPI_E_NO_ACCESS ? com::STG_E_ACCESSDENIED : hr;
        committed_ = data();
        return S_OK;
    }

    HRESULT Revert() override {
        data() = committed_;
        set_position(0);
        return S_OK;
    }

private:
    Binary committed_;
    std::function<HRESULT(const Binary&)> commit_;
};

}  // namespace

bool IsStreamableType(ULONG type) {
    return type == PT_BINARY || type == PT_STRING8 || type == PT_UNICODE;
}

Binary StreamBytesOf(const PropValue& value) {
    if (const auto* bytes = value.As<Binary>()) return *bytes;
    if (const auto* text = value.As<std::string>()) return Binary(text->begin(), text->end());
    if (const auto* text = value.As<std::u16string>()) {
        Binary bytes;
        bytes.reserve(text->size() * 2);
        for (char16_t c : *text) {
            bytes.push_back(static_cast<std::uint8_t>(c));
            bytes.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        return bytes;
    }
    return {};
}

PropValue ValueOfStreamBytes(PropTag tag, const Binary& bytes) {
    switch (PROP_TYPE(tag)) {
        case PT_STRING8: {
            std::string text;
            for (auto b : bytes) {
                if (b == 0) break;
                text += static_cast<char>(b);
            }
            return {tag, std::move(text)};
        }
        case PT_UNICODE: {
            std::u16string text;
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
                auto c = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
                if (c == 0) break;
                text += c;
            }
            return {tag, std::move(text)};
        }
        default:
            return {tag, bytes};
    }
}

com::Ptr<com::IStream> CreatePropertyStream(Binary initial, bool writable,
                                            std::function<HRESULT(const Binary&)> commit) {
    return com::MakeObject<PropertyStream>(std::move(initial), writable, std::move(commit));
}

}  // namespace mapi::pst
