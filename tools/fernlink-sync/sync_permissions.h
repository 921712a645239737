#pragma once

#include <cstdio>

#include "tools/fernlink-sync/desktop_session.h"
#include "tools/fernlink-sync/sync_arguments.h"
#include "tools/fernlink-sync/terminal_progress.h"

namespace fernlink::synccli {

// The permission group of the folder options page without its window: connects to the account of
// the folder's store and, when a user is given, sets (or with no rights removes) that user's
// entry in the folder's access control list; rights holding add or delete also get keep-seen and
// write, as the page grants them. Then prints the list ("USER<TAB>letters" per entry) and the
// caller's own rights. The folder must have been synchronised once, so that its server name is
// known. The password comes from the store or `progress`. Gives the exit status.
int RunPermissions(const TPermissionsArguments& args, TDesktopSession& session,
                   TTerminalProgress& progress, std::FILE* out, std::FILE* err);

}  // namespace fernlink::synccli
