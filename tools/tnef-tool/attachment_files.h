#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/mapi/imessage.h"

namespace tnef_tool {

// A file name for an attachment name taken from a message: the last path component, without
// separators, control characters or a leading dot run that would hide it or climb out of the
// folder; `fallback` when nothing usable is left.
std::string SafeFileName(std::string_view name, const std::string& fallback);

// Writes the data of each attachment of `message` into `dir` (created when missing): data by
// value (and an OLE object's storage) under the attachment's file name, an embedded message as a
// TNEF stream named after it with ".tnef" added. Existing files are never replaced: a name that
// is taken gets "-1", "-2" ... before its extension. Prints one line per file written:
// Wrote PATH (SIZE bytes) for "NAME", NAME being the file name the attachment asked for. Returns
// the first failure, S_OK otherwise; `error` says what failed.
[[nodiscard]] mapi::HRESULT ExtractAttachments(mapi::IMessage* message,
                                               const std::filesystem::path& dir, std::ostream& out,
                                               std::string& error);

}  // namespace tnef_tool
