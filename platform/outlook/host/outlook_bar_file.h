#pragma once

#include <filesystem>
#include <string>

#include "platform/outlook/object_model/model_context.h"
#include "platform/outlook/object_model/outlook_bar.h"

namespace outlook {

// The Outlook bar's shortcuts kept between runs of the host, one line per shortcut:
//   <group> TAB <name> TAB <store id hex> TAB <folder id hex> TAB <icon bytes hex or empty>
// Only shortcuts to folders are kept. Text in the host's own format, so a person can read it.
std::string OutlookBarText(const OutlookBarPane& pane);

// Adds the shortcuts of `text` to the pane; lines of unknown groups, malformed lines and folders
// that no longer open are skipped. Returns how many were added.
int RestoreOutlookBar(OutlookBarPane& pane, const ModelContextPtr& context,
                      const std::string& text);

}  // namespace outlook
