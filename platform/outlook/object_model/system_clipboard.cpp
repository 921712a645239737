#include "platform/outlook/object_model/model_context.h"

namespace outlook {
namespace {

class ProviderClipboard : public ClipboardSource {
public:
    std::optional<win::Bitmap> Bitmap() override {
        auto provider = win::GetClipboardProvider();
        if (!provider) return std::nullopt;
        auto contents = provider->Read();
        auto it = contents.find(win::CF_BITMAP);
        if (it == contents.end()) return std::nullopt;
        if (const auto* bitmap = std::get_if<win::Bitmap>(&it->second)) return *bitmap;
        return std::nullopt;
    }
};

}  // namespace

std::shared_ptr<ClipboardSource> SystemClipboard() {
    return std::make_shared<ProviderClipboard>();
}

}  // namespace outlook
