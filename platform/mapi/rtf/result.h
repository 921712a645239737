#pragma once

#include <string>

#include "platform/mapi/codec_result.h"

namespace mapi::rtf {

// Why a compressed-RTF operation failed.
enum class Errc {
    kTooShort,     // fewer bytes than the 16-byte header
    kUnknownType,  // neither "LZFu" nor "MELA"
    kBadSize,      // header sizes that cannot be right
    kCrcMismatch,  // contents do not match the header CRC
    kTruncated,    // the contents end before the header says they do
    kBadEnd,       // the end marker is missing or the output is shorter than announced
    kTooLarge,     // the text cannot be described by a 32-bit header
};

struct Error {
    Errc code;
    std::string message;
};

template <typename T>
using Result = CodecResult<T, Error>;
using Status = CodecStatus<Error>;

}  // namespace mapi::rtf
