#pragma once

#include <cstdio>

#include "tools/fernlink-sync/desktop_session.h"
#include "tools/fernlink-sync/sync_arguments.h"

namespace fernlink::synccli {

// Maps a store of the profile to the server account, as the setup wizard does when it finishes:
// a new store ("HOST - LOGIN", in a new file of the plug-in's Mailboxes folder) or an existing one
// that is not mapped yet (or is mapped to the same host and login already: its settings are then
// replaced). The store is marked mapped with the host as shortcut caption and gets the seven
// account properties in one call, SSL with --tls. The password is stored only with
// `RememberPassword` (read from `in` with `PasswordStdin`, else asked on the terminal); otherwise
// the property stays empty and every run asks. Prints the store's display name on `out`. Gives
// the exit status.
int RunSetup(const TSetupArguments& args, TDesktopSession& session, std::FILE* in, std::FILE* out,
             std::FILE* err);

}  // namespace fernlink::synccli
