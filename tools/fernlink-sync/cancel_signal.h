#pragma once

// Ctrl-C and SIGTERM cancel the run through the progress sink's cancel flag: the item in hand is
// finished and the sync log stays consistent. A second signal ends the process at once.
namespace fernlink::synccli {

// Installs the handlers for SIGINT and SIGTERM.
void InstallCancelSignals();

// Whether a cancel signal arrived. Safe to call from any thread.
bool CancelRequested();

}  // namespace fernlink::synccli
