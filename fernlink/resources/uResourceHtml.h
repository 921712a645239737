#pragma once

#include <string_view>

namespace fernlink {

// The name of the HTML resource (type 23) that holds the folder home page.
inline constexpr std::string_view kFolderHomePageResource = "FOLDERHOMEPAGE_HTML";

// The folder home page: a page whose one OBJECT element shows the home page control over the
// whole page.
std::string_view FolderHomePageHtml();

}  // namespace fernlink
