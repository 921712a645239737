#pragma once

#include <string>
#include <string_view>

#include "platform/mapi/prop_value.h"
#include "platform/outlook/host/host.h"

// Folder home pages: a folder may show a web page instead of its items. The host keeps the page
// of each folder per desktop, in <roaming>/outlook-host/home-pages (one line per folder: the
// folder's entry identifier in hex, a tab, the URL).
namespace outlook {

// The URL of the folder's home page; empty when it has none.
std::string FolderHomePageUrl(const mapi::Binary& folderId);
// Gives the folder that page; an empty URL takes its page away.
HostStatus SetFolderHomePageUrl(const mapi::Binary& folderId, std::string_view url);

// The text of the page at `url`:
//   res://<library>/<name>         the HTML resource (type 23) <name> of the library
//   res://<library>/<type>/<name>  the resource of that numbered type
//   file://<path>                  a file
// The library is loaded when needed and stays loaded, as the controls it serves may live on.
HostStatus LoadPage(std::string_view url, std::string& text);

}  // namespace outlook
