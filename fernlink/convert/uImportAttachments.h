#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/mapi/imessage.h"
#include "platform/mime/message_part.h"

namespace fernlink {

// The bytes of the file that holds a part's decoded data; nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// The display name of an attached message: its subject, or "Untitled" when that is empty.
std::string AttachedMessageName(std::string_view subject);

// Attaches the stored file of `part` to `item` by value: MIME tag, file names and display name
// (the part's file name, else `fallbackName`), method by value, no rendering position; then the
// data, the Content-ID without its angle brackets, and the bare content type as MIME tag. A step
// that fails leaves the rest of the attachment as far as it got; the attachment is saved into the
// item.
void AttachByValue(mapi::IMessage* item, const mime::TIdAttachment& part,
                   std::string_view fallbackName);

// Creates an attachment with `props`; when they are set, opens PR_ATTACH_DATA_OBJ as a new
// embedded message, lets `fill` write it, marks it read when `markRead`, and saves the embedded
// message and then the attachment into `item`.
void AttachEmbeddedMessage(mapi::IMessage* item, const mapi::PropValues& props,
                           const std::function<void(mapi::IMessage*)>& fill, bool markRead);

}  // namespace fernlink
