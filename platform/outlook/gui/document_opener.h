#pragma once

#include <filesystem>
#include <functional>

namespace outlook::gui {

// How the host opens a saved file (an attachment the user opens) in the program the desktop has
// for it. The default asks the desktop (QDesktopServices); tests put their own in place.
using DocumentOpener = std::function<bool(const std::filesystem::path& file)>;

// Installs `opener` and returns the previous one; an empty one restores the default.
DocumentOpener SetDocumentOpener(DocumentOpener opener);
bool OpenDocument(const std::filesystem::path& file);

}  // namespace outlook::gui
