#pragma once

#include <string>

#include "platform/mapi/codec_result.h"

namespace mapi::tnef {

// Why reading or writing a TNEF stream failed.
enum class Errc {
    kBadSignature,     // not a TNEF stream
    kTruncated,        // the data ends inside a structure
    kBadChecksum,      // an attribute's data does not match its checksum
    kBadLevel,         // an attribute level other than message or attachment
    kBadProperty,      // a property list that cannot be read
    kUnsupportedType,  // a property type whose size is unknown
    kTooDeep,          // embedded messages nested beyond the limit
    kInvalidMessage,   // a message that cannot be encoded as given
};

struct Error {
    Errc code;
    std::string message;
};

template <typename T>
using Result = CodecResult<T, Error>;
using Status = CodecStatus<Error>;

}  // namespace mapi::tnef
