#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fernlink {

// The conversion error of the platform: raised for text that is not what a conversion expects.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The hex form of bytes (entry identifiers in the recovery log and towards the object model): two
// upper-case hexadecimal digits per byte, most significant nibble first, no separators.
std::string BinToHex(std::string_view bytes);

// Reads the hex form: each pair of digits (either case) gives one byte; an odd last character is
// ignored. Nothing when a pair is not hexadecimal.
std::optional<std::string> TryHexToBin(std::string_view text);

// The same, raising EConvertError for a pair that is not hexadecimal.
std::string HexToBin(std::string_view text);

// A MAPI binary value (cb, lpb) as a byte string of exactly cb bytes.
std::string BinaryToString(const void* lpb, std::uint32_t cb);

}  // namespace fernlink
