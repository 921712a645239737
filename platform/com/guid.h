#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace com {

// A GUID in its Windows structure; the 16-byte wire form (GuidToBytes) stores Data1, Data2 and
// Data3 little-endian, as GUIDs appear inside MAPI binary values and TNEF.
struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::array<std::uint8_t, 8> Data4{};

    friend constexpr bool operator==(const GUID&, const GUID&) = default;
    friend constexpr auto operator<=>(const GUID&, const GUID&) = default;
};

using IID = GUID;
using CLSID = GUID;

inline constexpr GUID GUID_NULL{};

// "{00020307-0000-0000-C000-000000000046}": braces, upper-case hexadecimal.
std::string FormatGuid(const GUID& guid);

// Reads the form above, with or without braces, in either letter case; nullopt for anything else.
std::optional<GUID> ParseGuid(std::string_view text);

std::array<std::uint8_t, 16> GuidToBytes(const GUID& guid);
GUID GuidFromBytes(std::span<const std::uint8_t, 16> bytes);

// A fresh random (version 4) GUID.
GUID NewGuid();

struct GuidHash {
    std::size_t operator()(const GUID& guid) const noexcept;
};

}  // namespace com
