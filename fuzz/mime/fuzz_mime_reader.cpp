// The reader on arbitrary text: it must come back, within its limits, and leave no file behind.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/mime/fuzz_temp_dir.h"
#include "platform/mime/message_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& dir = fl::fuzz::FuzzTempDir();
    {
        mime::TIdMessage message;
        const mime::ReadResult result = mime::ReadMessage(
            std::string_view(reinterpret_cast<const char*>(data), size), dir, message, {64});
        if (message.MessageParts.size() > 64) std::abort();
        if (!result.ok() && !message.MessageParts.empty()) std::abort();
    }
    fl::fuzz::RequireEmpty(dir);
    return 0;
}
