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

// Reads a whole TNEF stream into a message. The legacy attributes become the properties they
// stand for (subject, class, dates, importance, flags, body; attachment title, data, dates and
// rendering) unless the stream's MAPI properties carry the same property, which wins.
// Attachments start at each attAttachRenddata; a PR_ATTACH_DATA_OBJ that holds a message
// becomes the attachment's embedded message. Damaged input gives an error naming the offset.
Result<Decoded> Decode(std::span<const std::uint8_t> stream, const DecodeOptions& options = {});

// The message class a legacy attMessageClass value stands for ("IPM.Microsoft Mail.Note" is
// "IPM.Note"); other values are returned as they are.
std::string MapLegacyMessageClass(const std::string& legacy);

}  // namespace mapi::tnef
