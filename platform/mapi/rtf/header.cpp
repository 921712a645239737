#include "platform/mapi/rtf/header.h"

#include <string>

namespace mapi::rtf {
namespace {

std::uint32_t ReadLe32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

void WriteLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

Result<Header> ParseHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeaderSize) {
        return Error{Errc::kTooShort, "compressed RTF needs a 16-byte header, got " +
                                          std::to_string(bytes.size()) + " bytes"};
    }
    Header h;
    h.comp_size = ReadLe32(bytes.data());
    h.raw_size = ReadLe32(bytes.data() + 4);
    h.comp_type = ReadLe32(bytes.data() + 8);
    h.crc = ReadLe32(bytes.data() + 12);
    if (h.comp_type != kCompressed && h.comp_type != kUncompressed) {
        return Error{Errc::kUnknownType,
                     "unknown compressed RTF type " + std::to_string(h.comp_type)};
    }
    if (h.comp_size < 12) {
        return Error{Errc::kBadSize,
                     "compressed RTF size field " + std::to_string(h.comp_size) + " is below 12"};
    }
    return h;
}

std::array<std::uint8_t, kHeaderSize> SerializeHeader(const Header& header) {
    std::array<std::uint8_t, kHeaderSize> out{};
    WriteLe32(out.data(), header.comp_size);
    WriteLe32(out.data() + 4, header.raw_size);
    WriteLe32(out.data() + 8, header.comp_type);
    WriteLe32(out.data() + 12, header.crc);
    return out;
}

}  // namespace mapi::rtf
