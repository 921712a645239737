#pragma once

#include <string_view>

// The string table of the plug-in's UI texts. Code shows these texts through LoadResString and
// never spells them itself, so a translation layer can later sit in one place. The English texts
// are kept exactly.
namespace fernlink {

// Identifiers of the string table.
inline constexpr int IDS_ALL_USERS = 1000;         // "All users"
inline constexpr int IDS_ALL_DOMAIN_USERS = 1001;  // "All domain users"

// The UI text with this identifier; empty when the table has none.
std::string_view LoadResString(int id);

// The same by the identifier's name ("IDS_ALL_USERS"), compared exactly; empty when unknown.
std::string_view LoadResString(std::string_view name);

}  // namespace fernlink
