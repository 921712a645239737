#pragma once

// The exit status of fernlink-sync.
namespace fernlink::synccli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitErrors = 1;       // errors were reported, or setup failed
inline constexpr int kExitUsage = 2;        // bad command line
inline constexpr int kExitUnreachable = 3;  // the server could not be reached
inline constexpr int kExitBusy = 4;         // another run holds the desktop root ("folder busy")
inline constexpr int kExitCancelled = 130;  // Ctrl-C or SIGTERM

}  // namespace fernlink::synccli
