// The TNEF reader on arbitrary bytes, reading as it reads foreign streams (tolerant); whatever
// decodes must encode, and decode strictly, to the same message again.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/mapi/tnef/reader.h"
#include "platform/mapi/tnef/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mapi::tnef;
    auto decoded = Decode(std::span(data, size), {.max_depth = 8, .tolerant = true});
    if (!decoded) return 0;
    auto encoded = Encode(decoded->message, {.max_depth = 8});
    if (!encoded) return 0;  // e.g. a value type the writer leaves out
    auto again = Decode(*encoded, {.max_depth = 8});
    if (!again) std::abort();
    auto twice = Encode(again->message, {.max_depth = 8});
    if (!twice || *twice != *encoded) std::abort();
    return 0;
}
