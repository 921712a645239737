// DisabledItems values are binary data any program may have written under a user's key: telling
// whether one disables the plug-in must stay inside the value's bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fernlink/outlook/uInstall.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)fernlink::IsDisabledItemFor(bytes, "/opt/Corvane/lib/libfernlink.so");
    (void)fernlink::IsDisabledItemFor(bytes, "a");
    return 0;
}
