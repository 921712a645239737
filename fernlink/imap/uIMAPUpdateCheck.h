#pragma once

#include <functional>
#include <string>

// Where the server connection meets the plug-in update: the once-per-load flags and the two call
// points the update component plugs into (the update check run by Connect, and the installer
// bytes the library delivers). Until that component installs itself, both call points do nothing.
namespace fernlink {

class TIMAPMailbox;

// Set by InitializeIMAP; taken (cleared) by the first Connect that asks for the update check.
bool UpdateCheckDue();
// Clears the flag and tells whether it was set: true for exactly one caller per load.
bool TakeUpdateCheckDue();

// False at load; set once the updater program has been started. While it is set nothing is
// synchronised.
bool UpdateInstalling();
void SetUpdateInstalling(bool installing);

// Resets both flags as at load: check due, not installing. Called by InitializeIMAP.
void ResetUpdateFlags();

// The plug-in update check: given the connection that just proved its server and the server's
// plug-in version (at most 16 characters, possibly empty).
using TPluginUpdateCheck =
    std::function<void(TIMAPMailbox& connection, const std::string& serverVersion)>;
// The receiver of the installer bytes that the library delivers during the download.
using TInstallerDataHandler = std::function<void(const unsigned char* data, unsigned long length)>;

// Installs (or with an empty function, removes) the update component's handlers.
void SetPluginUpdateCheck(TPluginUpdateCheck check);
void SetInstallerDataHandler(TInstallerDataHandler handler);

// Call points: run the installed handler, if any. RunPluginUpdateCheck is called by Connect
// without IMAPLock held (the check may wait for the user); an exception from the check is logged
// and goes no further, so Connect succeeds whatever the check does.
void RunPluginUpdateCheck(TIMAPMailbox& connection, const std::string& serverVersion);
void DeliverInstallerData(const unsigned char* data, unsigned long length);

// The check runs on the thread that connects (the sync thread), but what it shows or asks of the
// host must run on the user-interface thread. The owner of that thread's hand-over (the sync
// manager) installs it here: Run runs a call there and waits for it (an exception it raises
// reaches the caller); Post queues a call there and returns at once. With none installed, or an
// empty member, calls run on the calling thread.
struct TUpdateMainThread {
    std::function<void(const std::function<void()>& call)> Run;
    std::function<void(std::function<void()> call)> Post;
};
void SetUpdateMainThread(TUpdateMainThread handOver);
void RunOnUpdateMainThread(const std::function<void()>& call);
void PostToUpdateMainThread(std::function<void()> call);

}  // namespace fernlink
