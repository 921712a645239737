#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/mapi/imessage.h"
#include "platform/mapi/prop_value.h"

namespace outlook {

using com::HRESULT;
using com::ULONG;

// The kinds of item the host makes, by their script names: "contact", "appointment", "task",
// "note", "mail". nullopt for another name; else the message class.
std::optional<std::string> MessageClassOfKind(std::string_view kind);

// Field values by name, as a script writes them (subject="Team meeting").
using ItemFields = std::map<std::string, std::string, std::less<>>;

// Writes `fields` into `message` (not saved). Names (ASCII lower case):
//   subject, body, class (message class), sensitivity (0-3 or
//   normal/personal/private/confidential), importance (0-2); appointments: start, end (UTC
//   "YYYY-MM-DD HH:MM[:SS]"), busy (0-3 or free/tentative/busy/oof),
//     location, recurrence (a pattern text such as "weekly"; "none" clears it);
//   tasks: due (as start), status (0-4), complete (true/false);
//   contacts: name, given, surname, email, company;
//   notes: color (0-4);
//   mail: to, cc, bcc (comma-separated addresses; they replace the recipients of that kind),
//     attach (a file of the host's file system, added as an attachment by value).
// The first unknown name or unreadable value ends the call with an explanation in *error and
// MAPI_E_INVALID_PARAMETER; fields before it stay written.
[[nodiscard]] com::HRESULT ApplyItemFields(mapi::IMessage* message, const ItemFields& fields,
                                           std::string* error);

// The fields ApplyItemFields writes, read back from `message` in the same text forms (times as
// "YYYY-MM-DD HH:MM" UTC, words for sensitivity, importance and busy). Fields the item lacks are
// absent; attachments are not fields (item_attachments.h). Reading changes nothing in the store.
[[nodiscard]] com::HRESULT ReadItemFields(mapi::IMessage* message, ItemFields& fields);

// A time as "YYYY-MM-DD HH:MM" UTC.
std::string FormatUtcTime(mapi::FILETIME time);

// "YYYY-MM-DD HH:MM[:SS]" (or with a T) as UTC; nullopt for anything else.
std::optional<mapi::FILETIME> ParseUtcTime(std::string_view text);

}  // namespace outlook
