#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/win/registry.h"

// Registration with Outlook: the Exchange client extension values under HKEY_LOCAL_MACHINE and
// the cleaning of Outlook's caches that lets a new registration take effect (the extension
// configuration file, every user's extend.dat, and the DisabledItems entries that switched the
// plug-in off after a crash).
namespace fernlink {

inline constexpr std::string_view kExtensionsKeyPath =
    "Software\\Microsoft\\Exchange\\Client\\Extensions";
inline constexpr std::string_view kSetupExtensionName = "Outlook Setup Extension";
// Outlook's own value, written back with its 50 characters and the NUL, so that Outlook rereads
// its extension list at the next start.
inline constexpr std::string_view kSetupExtensionData =
    "4.0;Outxxx.dll;7;000000000000000;0000000000;OutXXX";
inline constexpr std::string_view kExtensionValueName = "Corvane GroupWare";
inline constexpr std::string_view kExtensionConfigFile = "CorvaneGroupWare.ECF";

// The plug-in's own value: "4.0;<path>;1;11000000000101;1100010". Entry point 1 is
// InitExtensionLibrary; the contexts are session, viewer, property sheets and task; the interfaces
// commands, user events and property sheets.
std::string ExtensionRegistrationValue(std::string_view modulePath);

// The path of the library holding this code, as registrations name it. A Linux path is its own
// short form. Empty when it cannot be worked out, or when it holds a ";" that would split the
// registration value.
std::string GetModuleShortPath();

// Writes both values (the plug-in's for `modulePath`, which must not be empty) and cleans the
// caches; false when the key cannot be opened for writing, a write fails or `modulePath` is
// unusable (the caches are cleaned then all the same).
bool RegisterExtension(std::string_view modulePath);
// Writes Outlook's value again and deletes the plug-in's; true when it is gone, also when it was
// not there. The caches stay as they are.
bool UnregisterExtension();

// Outlook's extension folder: the folder of the "Path" value of Outlook's App Paths key, then its
// "Addins", "Complts" or "Suplemen" subfolder when one exists, else its first subfolder holding
// a "*.ecf" file, else that folder itself. Empty when the key or a usable string value is
// missing.
std::filesystem::path FindExtensionConfigFolder();

// Deletes "Microsoft/Outlook/extend.dat" below the "Local AppData" shell folder of every user
// under HKEY_USERS; users without that value are skipped.
void DeleteExtendDat();

// Removes from every user's DisabledItems lists (Office 10.0 and 11.0) the values that name
// `modulePath`.
void ClearResiliencyLists(std::string_view modulePath);

// Deletes the values of `key` that disable `modulePath`, rereading an index after a deletion so
// that adjacent entries all go.
void RemoveDisabledItem(const win::RegKey& key, std::string_view modulePath);

// Whether the REG_BINARY data of a DisabledItems value disables `modulePath`: longer than 16
// bytes, item kind 1, an even name length below 520, and the NUL-terminated UTF-16 file name at
// offset 12, inside the data, equal to the path ignoring letter case. A name that runs to the end
// of the data without a NUL matches nothing.
bool IsDisabledItemFor(std::string_view data, std::string_view modulePath);

}  // namespace fernlink
