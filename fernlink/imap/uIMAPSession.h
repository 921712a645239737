#pragma once

#include <filesystem>
#include <optional>

// Load and unload of the plug-in's IMAP session, called from the plug-in library's load and
// unload hooks (and directly by tests).
namespace fernlink {

// At load: binds the IMAP library (libcclient.so) from `libraryDirectory`, by default the
// plug-in's own directory (PluginDirectory), and registers its event handlers; creates the
// connection registry; sets the update-check-due flag and clears UpdateInstalling. A library that
// cannot be bound leaves every Connect failing, without a message. Throws std::logic_error when
// the session is already initialised.
void InitializeIMAP(std::optional<std::filesystem::path> libraryDirectory = std::nullopt);

// At unload: closes the streams of objects still alive (which then stay unregistered and without
// a stream), frees the registry, removes the event handlers and unloads the library. Does nothing
// when the session is not initialised.
void FinalizeIMAP();

// True between InitializeIMAP and FinalizeIMAP.
bool IMAPInitialized();

}  // namespace fernlink
