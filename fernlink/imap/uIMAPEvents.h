#pragma once

#include <string>
#include <string_view>

#include "fernlink/imap/uIMAPLibrary.h"

// The library's event handlers. Events of a stream go to the registered TIMAPMailbox that owns
// the stream (TIMAPMailboxes::FindByStream), login requests to the one for that server and user
// (FindByLogin); an event no object claims is ignored. Errors go to the registry's error list and
// the log. No exception ever leaves a handler into the library.
namespace fernlink {

// Registers the handlers with the bound library, in the order login, notify, exists, list,
// GroupWare folder, installer data, user, log, status, expunged. Call with IMAPLock held.
void RegisterIMAPEvents(const TIMAPLibrary& library);
// Removes them again (before the library is unloaded). Call with IMAPLock held.
void UnregisterIMAPEvents(const TIMAPLibrary& library);

// The per-stream handlers of the access control list and of the user's own rights, which Connect
// sets on each new stream.
cc_acl_t IMAPACLHandler();
cc_myrights_t IMAPMyRightsHandler();

// One entry of the user list: login + " (" + description + ")". The description is the UI text
// "All users" for exactly "anyone", "All domain users" for an identifier beginning "anyone@", and
// the full name otherwise.
std::string UserListEntry(std::string_view login, std::string_view fullName);

}  // namespace fernlink
