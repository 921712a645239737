#pragma once

#include <string_view>

// The string table of the plug-in's UI texts. Code shows these texts through LoadResString and
// never spells them itself, so a translation layer can later sit in one place. The English texts
// are kept exactly.
namespace fernlink {

// Identifiers of the string table.
inline constexpr int IDS_ALL_USERS = 1000;           // "All users"
inline constexpr int IDS_ALL_DOMAIN_USERS = 1001;    // "All domain users"
inline constexpr int IDS_OK = 1010;                  // "OK"
inline constexpr int IDS_CANCEL = 1011;              // "Cancel"
inline constexpr int IDS_ABOUT = 1012;               // "About"
inline constexpr int IDS_VERSION = 1013;             // "Version"
inline constexpr int IDS_WEB_ADDRESS = 1014;         // the maker's web address
inline constexpr int IDS_MAILBOXES = 1020;           // "Mailboxes" (folder of new PST files)
inline constexpr int IDS_MAILBOX = 1021;             // "Mailbox" (name of new PST files)
inline constexpr int IDS_PASSWORD_REQUIRED = 1030;   // "Password required"
inline constexpr int IDS_ENTER_PASSWORD_FOR = 1031;  // "Enter the password for"
inline constexpr int IDS_CONNECTING_TO = 1040;       // "Connecting to"
inline constexpr int IDS_LOADING_FOLDERS = 1041;     // "Loading GroupWare folders..."
inline constexpr int IDS_FAILED_TO_CONNECT = 1042;   // "Failed to connect to"

// The UI text with this identifier; empty when the table has none.
std::string_view LoadResString(int id);

// The same by the identifier's name ("IDS_ALL_USERS"), compared exactly; empty when unknown.
std::string_view LoadResString(std::string_view name);

}  // namespace fernlink
