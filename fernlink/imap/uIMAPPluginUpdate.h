#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The plug-in update: once per load, the first store synchronisation compares the server's
// plug-in version with PluginVersion; on a difference it offers the update, downloads the signed
// installer through the connection, hands over to the updater program and asks the host to quit.
namespace fernlink {

class TIMAPMailbox;

// What the update needs of the world beyond the connection; tests replace parts of it.
struct TPluginUpdateEnvironment {
    // Starts the updater (argv: program, host process id, installer path) without waiting for it;
    // false when it could not be started. By default a detached, hidden process.
    std::function<bool(const std::vector<std::string>& argv)> StartUpdater;
    // Where the updater program lives; by default the plug-in's own directory.
    std::filesystem::path UpdaterDirectory;
    // The pause between finding an update and offering it.
    std::chrono::milliseconds OfferDelay{1000};
};

// The updater program's file name next to the plug-in.
inline constexpr char kUpdaterFileName[] = "swaplet";

// Installs the update as Connect's update check and as the receiver of the installer bytes
// (uIMAPUpdateCheck.h), replacing an earlier installation. Called when the plug-in is loaded.
void InstallPluginUpdate(TPluginUpdateEnvironment environment = {});
// Removes both again and forgets InstallerPath. Called when the plug-in is unloaded.
void RemovePluginUpdate();

// The downloaded installer handed to the updater; empty when none.
std::filesystem::path InstallerPath();

// The check itself, for the connection that just proved its server and the server's version.
// Shows its message boxes and asks the host to quit through the update main thread
// (RunOnUpdateMainThread, PostToUpdateMainThread); sets UpdateInstalling once the updater runs.
void CheckForPluginUpdate(TIMAPMailbox& connection, const std::string& serverVersion,
                          const TPluginUpdateEnvironment& environment);

}  // namespace fernlink
