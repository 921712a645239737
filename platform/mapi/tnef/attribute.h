#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/mapi/tnef/result.h"

namespace mapi::tnef {

inline constexpr std::uint32_t kTnefSignature = 0x223E9F78;

// Attribute levels.
inline constexpr std::uint8_t kLevelMessage = 0x01;
inline constexpr std::uint8_t kLevelAttachment = 0x02;

// Attribute identifiers: the data type in the high word, the attribute in the low word.
inline constexpr std::uint32_t attOwner = 0x00060000;
inline constexpr std::uint32_t attSentFor = 0x00060001;
inline constexpr std::uint32_t attDelegate = 0x00060002;
inline constexpr std::uint32_t attDateStart = 0x00030006;
inline constexpr std::uint32_t attDateEnd = 0x00030007;
inline constexpr std::uint32_t attOriginalMessageClass = 0x00070006;
inline constexpr std::uint32_t attAidOwner = 0x00050008;
inline constexpr std::uint32_t attRequestRes = 0x00040009;
inline constexpr std::uint32_t attFrom = 0x00008000;
inline constexpr std::uint32_t attSubject = 0x00018004;
inline constexpr std::uint32_t attDateSent = 0x00038005;
inline constexpr std::uint32_t attDateRecd = 0x00038006;
inline constexpr std::uint32_t attMessageStatus = 0x00068007;
inline constexpr std::uint32_t attMessageClass = 0x00078008;
inline constexpr std::uint32_t attMessageID = 0x00018009;
inline constexpr std::uint32_t attParentID = 0x0001800A;
inline constexpr std::uint32_t attConversationID = 0x0001800B;
inline constexpr std::uint32_t attBody = 0x0002800C;
inline constexpr std::uint32_t attPriority = 0x0004800D;
inline constexpr std::uint32_t attAttachData = 0x0006800F;
inline constexpr std::uint32_t attAttachTitle = 0x00018010;
inline constexpr std::uint32_t attAttachMetaFile = 0x00068011;
inline constexpr std::uint32_t attAttachCreateDate = 0x00038012;
inline constexpr std::uint32_t attAttachModifyDate = 0x00038013;
inline constexpr std::uint32_t attDateModified = 0x00038020;
inline constexpr std::uint32_t attAttachTransportFilename = 0x00069001;
inline constexpr std::uint32_t attAttachRenddata = 0x00069002;
inline constexpr std::uint32_t attMAPIProps = 0x00069003;
inline constexpr std::uint32_t attRecipTable = 0x00069004;
inline constexpr std::uint32_t attAttachment = 0x00069005;
inline constexpr std::uint32_t attTnefVersion = 0x00089006;
inline constexpr std::uint32_t attOemCodepage = 0x00069007;

// One attribute as it lies in the stream; `data` points into the decoded buffer.
struct RawAttribute {
    std::uint8_t level = 0;
    std::uint32_t id = 0;
    std::span<const std::uint8_t> data;
    std::size_t offset = 0;  // of the level byte, from the start of the stream
};

// The attribute layer of a stream: its key and its attributes in order.
struct AttributeStream {
    std::uint16_t key = 0;
    std::vector<RawAttribute> attributes;
    std::vector<std::string> warnings;
    // Tolerant reading stopped before the end of the stream.
    bool ended_early = false;
};

// The 16-bit sum of the bytes, as each attribute carries it.
std::uint16_t Checksum(std::span<const std::uint8_t> data);

// How the attribute layer treats damage behind a good signature and key.
struct ParseOptions {
    // Attributes whose data does not add up to their checksum fail the stream.
    bool verify_checksums = true;
    // For streams written by other programs: a checksum that does not add up is a warning, and
    // an attribute of an unknown level or one cut off by the end of the stream ends the stream
    // there with a warning, keeping the attributes before it.
    bool tolerant = false;
};

// Splits a stream into its attributes, checking signature, levels, lengths and (when asked)
// checksums. A tail too short to hold another attribute is ignored with a warning. The
// attributes point into `stream`; nothing is allocated from the lengths the stream announces.
Result<AttributeStream> ParseAttributes(std::span<const std::uint8_t> stream,
                                        const ParseOptions& options = {});

// Appends one attribute with its length and checksum.
void AppendAttribute(std::vector<std::uint8_t>& out, std::uint8_t level, std::uint32_t id,
                     std::span<const std::uint8_t> data);

}  // namespace mapi::tnef
