#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/mapi/tnef/message.h"
#include "platform/mapi/tnef/result.h"

namespace mapi::tnef {

struct DecodeOptions {
    // Attributes whose data does not add up to their checksum make the stream fail.
    bool verify_checksums = true;
    // Embedded messages nested deeper than this make the stream fail.
    int max_depth = 16;
    // For streams written by other programs: a wrong checksum is a warning; an attribute of an
    // unknown level, one cut off by the end of the stream, or one whose content cannot be read
    // ends the reading there with a warning, keeping everything read before it (an attachment
    // left without data is dropped). Every size, count and nesting limit still holds.
    bool tolerant = false;
};

// What a TNEF stream holds.
struct Decoded {
    std::uint16_t key = 0;
    std::optional<std::uint32_t> tnef_version;
    std::optional<std::uint32_t> oem_codepage;
    Message message;
    // Irregularities that were tolerated (ignored tail bytes, an embedded message that could
    // not be read and was kept as raw data).
    std::vector<std::string> warnings;
};

// Reads a whole TNEF stream into a message. 8-bit text of a stream whose code page
// (attOemCodepage, else PR_INTERNET_CPID; an embedded message without either takes its parent's)
// is not the store's own becomes Unicode; text of a code page that cannot be converted is kept
// as it is, with a warning. The legacy attributes become the properties they
// stand for (subject, class, dates, importance, flags, body; attachment title, data, dates and
// rendering) unless the stream's MAPI properties carry the same property, which wins.
// Attachments start at each attAttachRenddata; a PR_ATTACH_DATA_OBJ that holds a message
// becomes the attachment's embedded message. Damaged input gives an error naming the offset.
Result<Decoded> Decode(std::span<const std::uint8_t> stream, const DecodeOptions& options = {});

// The message class a legacy attMessageClass value stands for ("IPM.Microsoft Mail.Note" is
// "IPM.Note"); other values are returned as they are.
std::string MapLegacyMessageClass(const std::string& legacy);

}  // namespace mapi::tnef
