#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/com/stream.h"

namespace mapi::codec_streams {

// Appends everything from the stream's position to its end to `bytes`.
[[nodiscard]] com::HRESULT ReadToEnd(com::IStream* stream, std::vector<std::uint8_t>& bytes);

// Writes all of `bytes` at the stream's position; a short write is STG_E_WRITEFAULT.
[[nodiscard]] com::HRESULT WriteAll(com::IStream* stream, std::span<const std::uint8_t> bytes);

}  // namespace mapi::codec_streams
