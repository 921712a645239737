#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/mime/message.h"

namespace mime {

struct ReadLimits {
    // The most parts (leaves of the MIME tree) a message may have.
    std::size_t MaxParts = 1000;
};

struct [[nodiscard]] ReadResult {
    std::string Error;  // why the text could not be read; empty on success
    bool ok() const { return Error.empty(); }
};

// Parses RFC 822 / MIME text into `message`, which is cleared first. It receives:
//  - Headers: every header field (value unfolded and decoded) and the header lines as received;
//  - Subject, From, Recipients, CCList, BccList, ReplyTo, decoded; ContentType (full value, empty
//    when absent); Date from "Date" in local time (zero date when missing or unreadable);
//    Priority from "Priority", or "X-Priority" when that is absent or empty;
//  - for a multipart message, one part per leaf of the MIME tree, depth first: an attachment part
//    when its Content-Disposition is "attachment" or it names a file (filename, else name), with
//    the decoded data in a new file in `tempDir`; otherwise a text part with decoded bytes and
//    lines. A message/rfc822 part is a leaf whose data is the embedded message's text;
//  - for a single-part message, the same part, except that text/* content (or content without a
//    type) that is no attachment becomes Body.
// Text (lines of text/* parts, names, subject) is Windows-1252; "?" stands for what it cannot hold.
// Text without a header block is read as a body without header. On failure the message is left
// cleared and no file is left behind.
ReadResult ReadMessage(std::string_view text, const std::filesystem::path& tempDir,
                       TIdMessage& message, const ReadLimits& limits = {});

}  // namespace mime
