#pragma once

#include <cstdio>

#include "tools/fernlink-sync/desktop_session.h"
#include "tools/fernlink-sync/sync_arguments.h"
#include "tools/fernlink-sync/terminal_progress.h"

namespace fernlink::synccli {

// Synchronises what `args` asks for, one request per folder run by the sync manager (which first
// replays a surviving recovery log), its window never shown. `--all` (the default) runs each mapped
// store's top folder first, which reconciles the folder tree and creates the folders new on the
// server, then every GroupWare folder below it. Status goes to `progress`, errors to `err`. Gives
// the exit status (exit_codes.h).
int RunSync(const TRunArguments& args, TDesktopSession& session, TTerminalProgress& progress,
            std::FILE* err);

}  // namespace fernlink::synccli
