#pragma once

#include <cstdint>
#include <string_view>

namespace fernlink {

// Appends one line to the plug-in log: the local time as "YYYY-MM-DD hh:mm:ss", ": ", the text,
// CR LF. Opens and closes the file for every line so that it is complete at any moment. Callable
// from any thread and never throws; does nothing before StartLog, after EndLog, or when the file
// cannot be written.
void LogMessage(std::string_view text);

// Start of the log, when the plug-in is loaded: works out the log file (LogFilePath), rotates it
// when it has reached 512 KiB (it becomes "Fernlink.old", replacing an older one) and writes
// "----- Log file starting -----".
void StartLog();

// End of the log, when the plug-in is unloaded: writes "----- Log file stopping -----"; later lines
// are dropped until the next StartLog.
void EndLog();

// Also hands every line (without its time and line end) to `echo`, until it is set to null; for a
// program that shows the log as it is written. Called with the log's lock held.
using TLogEcho = void (*)(std::string_view text);
void SetLogEcho(TLogEcho echo);

// The size at which StartLog rotates the log.
inline constexpr std::uintmax_t kLogRotationSize = 512 * 1024;

}  // namespace fernlink
