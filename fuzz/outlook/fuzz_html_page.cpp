// A folder home page comes from whatever library or file a folder names: reading it must never
// fail hard, and what it finds must size within the room it is given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/outlook/host/html_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto page = outlook::ParseHtmlPage(text);
    if (page.objects.size() > outlook::kMaxObjects) std::abort();
    for (const auto& object : page.objects) {
        (void)object.Clsid();
        for (int room : {0, 1, 640}) {
            const int width = outlook::ObjectLength(object.width, room);
            const int height = outlook::ObjectLength(object.height, room);
            if (width < 0 || width > room || height < 0 || height > room) std::abort();
        }
    }
    return 0;
}
