#include "platform/mapi/tnef/attribute.h"

#include <cstdio>

#include "platform/mapi/tnef/byte_cursor.h"

namespace mapi::tnef {
namespace {

constexpr std::size_t kAttributeOverhead = 1 + 4 + 4 + 2;  // level, id, length, checksum

std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

}  // namespace

std::uint16_t Checksum(std::span<const std::uint8_t> data) {
    std::uint32_t sum = 0;
    for (std::uint8_t b : data)
        sum += b;
    return static_cast<std::uint16_t>(sum);
}

Result<AttributeStream> ParseAttributes(std::span<const std::uint8_t> stream,
                                        const ParseOptions& options) {
    ByteReader in(stream);
    std::uint32_t signature = 0;
    AttributeStream out;
    if (!in.U32(signature) || signature != kTnefSignature) {
        return Error{Errc::kBadSignature, "not a TNEF stream (no signature)"};
    }
    if (!in.U16(out.key)) return Error{Errc::kTruncated, "TNEF stream ends before its key"};
    while (in.remaining() > 0) {
        const std::size_t at = in.offset();
        if (in.remaining() < kAttributeOverhead) {
            out.warnings.push_back(std::to_string(in.remaining()) +
                                   " bytes after the last attribute ignored");
            break;
        }
        RawAttribute a;
        a.offset = at;
        std::uint32_t length = 0;
        in.U8(a.level);
        in.U32(a.id);
        in.U32(length);
        if (a.level != kLevelMessage && a.level != kLevelAttachment) {
            Error e{Errc::kBadLevel, "attribute at offset " + std::to_string(at) +
                                         " has invalid level " + std::to_string(a.level)};
            if (!options.tolerant) return e;
            // Nothing after an unknown level can be trusted to be an attribute.
            out.warnings.push_back(e.message + "; the stream is read up to there");
            out.ended_early = true;
            break;
        }
        std::uint16_t checksum = 0;
        if (!in.Span(length, a.data) || !in.U16(checksum)) {
            Error e{Errc::kTruncated,
                    "attribute " + Hex(a.id) + " at offset " + std::to_string(at) + " announces " +
                        std::to_string(length) + " bytes past the end of the stream"};
            if (!options.tolerant) return e;
            out.warnings.push_back(e.message + "; the stream is read up to there");
            out.ended_early = true;
            break;
        }
        if (options.verify_checksums && checksum != Checksum(a.data)) {
            Error e{Errc::kBadChecksum, "attribute " + Hex(a.id) + " at offset " +
                                            std::to_string(at) + " fails its checksum"};
            if (!options.tolerant) return e;
            out.warnings.push_back(e.message + "; read all the same");
        }
        out.attributes.push_back(a);
    }
    return out;
}

void AppendAttribute(std::vector<std::uint8_t>& out, std::uint8_t level, std::uint32_t id,
                     std::span<const std::uint8_t> data) {
    ByteWriter w(out);
    w.U8(level);
    w.U32(id);
    w.U32(static_cast<std::uint32_t>(data.size()));
    w.Append(data);
    w.U16(Checksum(data));
}

}  // namespace mapi::tnef
