// The records a store file keeps objects in, decoded from arbitrary bytes: refused as damaged, or
// decoded into values whose encoding decodes and encodes to the same bytes (bytes, not values, are
// compared: a NaN double never equals itself).

#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/mapi/pst/blob_codec.h"
#include "platform/mapi/pst/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mapi::pst;
    if (size < 2) return 0;
    std::span<const std::uint8_t> input(data + 1, size - 1);
    try {
        switch (data[0] % 3) {
            case 0: {
                auto once = EncodePropertyList(DecodePropertyList(input));
                if (EncodePropertyList(DecodePropertyList(once)) != once) std::abort();
                break;
            }
            case 1: {
                auto once = EncodeMessageBody(DecodeMessageBody(input));
                if (EncodeMessageBody(DecodeMessageBody(once)) != once) std::abort();
                break;
            }
            default: {
                // The first byte after the selector says where the property list ends.
                std::size_t split = input.empty() ? 0 : input[0] % input.size();
                auto message = DecodeMessage(input.subspan(1, split > 0 ? split - 1 : 0),
                                             input.subspan(split > 0 ? split : 1));
                auto once = EncodeMessage(message);
                auto twice = EncodeMessage(DecodeMessage(once.props, once.content));
                if (twice.props != once.props || twice.content != once.content) std::abort();
                break;
            }
        }
    } catch (const ProviderError& e) {
        if (e.code() != mapi::MAPI_E_CORRUPT_STORE) std::abort();
    }
    return 0;
}
