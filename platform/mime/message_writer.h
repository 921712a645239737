#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/mime/message.h"

namespace mime {

// The boundary of every message the writer produces.
inline constexpr std::string_view kFixedBoundary = "=_NextPart_2rfkindysadvnqw3nerasdf";

struct WriteOptions {
    // The offset from UTC written in "Date"; the machine's current offset when unset.
    std::optional<int> UtcOffsetMinutes;
};

struct [[nodiscard]] WriteResult {
    std::string Text;   // the message; every line ended by CR LF
    std::string Error;  // why nothing could be written; empty on success
    bool ok() const { return Error.empty(); }
};

// Serialises the message in the fixed layout:
//   "From", "Subject", "To", "Cc", "Content-Type" (multipart/mixed with kFixedBoundary),
//   "MIME-Version", "Date", "X-Priority", "X-Library", then ExtraHeaders; a header whose value is
//   empty is left out, Bcc and Reply-To are never written, 8-bit text becomes encoded words;
//   an empty line, the preamble line, an empty line;
//   the body as a text/plain part written as stored (7bit);
//   each part of MessageParts: a text part like the body, an attachment as base64 (76-character
//   lines) read from its stored file, with name and filename parameters;
//   the closing delimiter line.
// A text part (the body included) of which a line would begin with the boundary delimiter is
// written quoted-printable instead, so that it cannot end the multipart early.
// Fails only when the stored file of an attachment cannot be read.
WriteResult WriteMessage(const TIdMessage& message, const WriteOptions& options = {});

}  // namespace mime
