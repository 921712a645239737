#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/mapi/pst/message_data.h"

namespace mapi::pst {

// The byte layouts the store file keeps objects in. All integers are little-endian.
//
// Property list:  u32 count, then per property: u32 tag, u32 size, `size` bytes of value. A size
//                 of 0xFFFFFFFF (no bytes) marks a value kept in the message's content record.
// Value bytes:    fixed-size types as their little-endian bytes (PT_BOOLEAN one byte, PT_CLSID
//                 the GUID's wire form), strings and binaries as their bytes (PT_UNICODE as
//                 UTF-16LE), multi-valued ones as u32 count then the elements, each variable-sized
//                 element preceded by its u32 size.
// Message body:   property list, u32 next row id, u32 recipient count, per recipient u32 row id and
//                 its property list, u32 next attachment number, u32 attachment count, per
//                 attachment u32 number, property list, u8 embedded flag and, when set, the
//                 embedded message's body.
// Content record: u8 version (1), property list of the large values, then the message body
//                 without its property list.
//
// Decoding raises ProviderError (MAPI_E_CORRUPT_STORE) for bytes that do not follow the layout.

using Bytes = std::vector<std::uint8_t>;

// Values larger than this live in the content record, so that reading tables does not carry them.
inline constexpr std::size_t kInlineValueLimit = 256;

Bytes EncodePropertyList(const PropertyBag& bag);
PropertyBag DecodePropertyList(std::span<const std::uint8_t> bytes);

// The value with `tag`'s identifier in an encoded property list, decoded, without decoding the
// others. `in_content` is set (and nullopt returned) when the value lives in the content record.
std::optional<PropValue> FindInPropertyList(std::span<const std::uint8_t> bytes, PropTag tag,
                                            bool& in_content);
// Every tag of an encoded property list (markers included).
PropTagArray TagsOfPropertyList(std::span<const std::uint8_t> bytes);

// A top-level message as its two records: the property list with small values and markers, and
// the content record.
struct SplitMessage {
    Bytes props;
    Bytes content;
};
SplitMessage EncodeMessage(const MessageData& message);
MessageData DecodeMessage(std::span<const std::uint8_t> props,
                          std::span<const std::uint8_t> content);
// Only the large values of a content record.
PropertyBag DecodeLargeValues(std::span<const std::uint8_t> content);

// A whole message in one piece (embedded messages and copies between stores).
Bytes EncodeMessageBody(const MessageData& message);
MessageData DecodeMessageBody(std::span<const std::uint8_t> bytes);

}  // namespace mapi::pst
