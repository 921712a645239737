#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace mapi::rtf {

// The sliding dictionary shared by compressor and decompressor: 4096 bytes, preloaded with
// common RTF words so that even short texts compress.
inline constexpr std::size_t kDictionarySize = 4096;
inline constexpr std::size_t kDictionaryMask = kDictionarySize - 1;

// The preloaded text; writing starts right after it.
std::string_view InitialDictionary();

// A dictionary in its initial state (preloaded text, zeros after it).
std::array<std::uint8_t, kDictionarySize> MakeInitialDictionary();

}  // namespace mapi::rtf
